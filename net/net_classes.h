// The network area's part of a run: the interpreter's network root and the script classes
// VyxSocket and VyxStats, and the poll of the System object's download records.
#pragma once

void RegisterNetClasses();
