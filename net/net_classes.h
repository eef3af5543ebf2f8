// The network area's part of a run: the interpreter's network root and the script classes
// VyxSocket and VyxStats.
#pragma once

void RegisterNetClasses();
