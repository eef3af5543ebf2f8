// The system classes of the player: Disk, File, Binary, Ini, Registry, System and the rest of the system services.
#pragma once

// Registers the classes, installs the deletion of the run's temporary files at the end of a run
// and makes the platform's messages the texts of system errors. Called once at start-up.
void RegisterSystemClasses();
