// Comparing drawn pictures with reference PNG files kept under tests/platform/golden.
// A picture differing by more than the tolerance in any channel fails; the drawn
// picture and a difference picture (red where it differs) are then written into
// "golden-failures" in the build folder. DUELMOOR_UPDATE_GOLDEN=1 writes the
// references instead. Relies on libpng and platform/GLDevice (TArgbPicture).
#pragma once

#include "platform/GLDevice.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace dm::test {

bool WritePng(const std::filesystem::path& path, const TArgbPicture& picture);
TArgbPicture ReadPng(const std::filesystem::path& path);
// A part of a picture.
TArgbPicture Crop(const TArgbPicture& picture, int x, int y, int width, int height);
// "" when the picture matches the reference `name` (in folder, from the repository's top) within
// tolerance, else what differs.
std::string CompareWithGolden(std::string_view name, const TArgbPicture& picture, int tolerance = 1,
                              std::string_view folder = "tests/platform/golden");

} // namespace dm::test
