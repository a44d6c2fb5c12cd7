#pragma once

#include "settings/ButtonMap.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace wisp::test {

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::string name = "wisp-dosbox-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ButtonMap keyBinding(int32_t sdlKey, const char* name) {
    return ButtonMap{ControlType::KEY, -1, sdlKey, std::string(name), -1, 0};
}

inline ButtonMap padButton(int32_t controller, int32_t button) {
    return ButtonMap{ControlType::BUTTON,
                     controller,
                     0,
                     "Pad " + std::to_string(controller) + " Button " + std::to_string(button),
                     button,
                     1};
}

inline ButtonMap padAxis(int32_t controller, int32_t axis, int32_t direction) {
    return ButtonMap{ControlType::AXIS, controller, 0, "Pad Axis", axis, direction};
}

inline ButtonMap padHat(int32_t controller, int32_t hat, int32_t position) {
    return ButtonMap{ControlType::HAT, controller, 0, "Pad Hat", hat, position};
}

} // namespace wisp::test
