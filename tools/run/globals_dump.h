// The global variables of a finished run, one line each, sorted by name ignoring case:
// "<name> <kind> <value>" with kind int, real, string, array, object, function or none.
#pragma once

#include <string>
#include <vector>

class CInterpretor;

std::vector<std::string> DumpGlobals(const CInterpretor& interpreter);
