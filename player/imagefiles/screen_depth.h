// The screen's colour depth as the engine asks for it (RegisterPlayerClasses makes it the
// engine's screen-depth hook): planes x
// bits per pixel of the screen DC, 15 for a 16-bit screen that drops the probe colour, 8 without a
// screen DC.
#pragma once

#include <cstdint>

std::int32_t ProbeScreenDepth();
