// Frames of the headless desktop as files: 8-bit RGB PNG images (libpng) of 0x00RRGGBB pixels,
// written under a temporary name and put in place whole. Paths are host paths (the host's own
// command-line arguments), not the Windows paths scripts see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::display {

// False with a reason when the file cannot be written.
bool WriteRgbPng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height,
                 std::string* error);
// Reads an 8-bit RGB or RGBA PNG back as 0x00RRGGBB (tests and golden comparisons).
bool ReadRgbPng(const std::string& path, std::vector<std::uint32_t>* pixels, int* width, int* height);
// Makes the folder (and its parents) when missing; false with a reason otherwise.
bool MakeFolders(const std::string& path, std::string* error);
// "DIR/frame-000001.png" for frame 1.
std::string FramePath(const std::string& folder, std::uint64_t number);
// The whole desktop, composed now, into a PNG.
bool WriteDesktopPng(const std::string& path, std::string* error);

}  // namespace platform::display
