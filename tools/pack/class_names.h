// The class-name list that a container header carries from version 0x44550006: the built-in
// classes in class-id order from 1, then the names of the 3-D classes.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& DefaultClassNames();
