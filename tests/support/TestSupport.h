// Helpers for every test program: where the repository and the test's own
// temporary user folder are, and small file helpers for fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dm::test {

// A path inside the repository the build was configured from (fixtures live under tests/).
std::filesystem::path SourcePath(std::string_view relative);

// A path inside the build folder (generated data, tools), found from the test program's place.
std::filesystem::path BuildPath(std::string_view relative);

// The temporary folder of this test process, emptied before every test (its "user"
// folder is the user root); removed at exit.
const std::filesystem::path& TempDir();

// Whole-file helpers; they fail the current test (and return empty) on error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);

} // namespace dm::test
