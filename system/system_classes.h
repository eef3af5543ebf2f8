// The file side of the player's script classes: Disk, File, Binary, Ini and Registry.
#pragma once

// Registers the classes, installs the deletion of the run's temporary files at the end of a run
// and makes the platform's messages the texts of system errors. Called once at start-up.
void RegisterSystemClasses();
