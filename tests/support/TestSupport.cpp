// Test helpers: repository paths, the per-process temporary folder, file I/O.
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace dm::test {
std::filesystem::path SourcePath(std::string_view relative) {
    // The build names the repository it was configured from, so a test program finds
    // its fixtures from any working directory, through CTest or run by hand.
    return std::filesystem::path(DM_TEST_SOURCE_DIR) / relative;
}

std::filesystem::path BuildPath(std::string_view relative) {
    // Test programs live in the build's bin folder.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) ADD_FAILURE() << "cannot find the test program: " << ec.message();
    return exe.parent_path().parent_path() / relative;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::filesystem::path& path) {
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace dm::test
