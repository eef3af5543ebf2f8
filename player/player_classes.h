// The built-in script classes of the player. Every host and every test that runs scripts as the
// player does registers them with this one call at start-up, before the first interpreter.
#pragma once

void RegisterPlayerClasses();
