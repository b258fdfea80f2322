// Shared set-up of the foundation's fuzz targets: a fresh, empty pair of roots
// in a temporary folder, so no input can reach the developer's own files
// through a game path. The folder is removed at exit.
#pragma once

#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dm::fuzz {

// Sets empty temporary roots once per process.
inline void UseEmptyRoots() {
    static const bool done = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "duelmoor-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static const std::filesystem::path root = pattern;
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "user");
        SetRoots({root / "data", root / "user"});
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        return true;
    }();
    (void)done;
}

} // namespace dm::fuzz
