/*
 * Gives tests a temp folder, helpers that write and read whole files, and a recorder for error
 * popups. TempDir and PopupRecorder do their work in the constructor and undo it in the
 * destructor. Neither can be copied, since the copy's destructor would remove the folder or reset
 * the presenter while the first object was still in use.
 */
#pragma once

#include "platform/Log.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace wisp::test {

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random number keeps test processes running side by side apart, and the counter
        // separates several folders within one process.
        std::string name =
            "wisp-settings-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++);
        if (info != nullptr) {
            name += std::string("-") + info->name();
        }
        // Parameterised tests have a slash in their names, which would otherwise make a nested
        // path.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // Owner access is restored first, because a test may have taken it away and the removal would
    // then fail. The error_code overloads keep the destructor from throwing.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps line endings as given on Windows too, so readText() returns the same
    // bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records every error popup while alive; no dialog ever opens.
class PopupRecorder {
public:
    // The presenter captures this, so it has to be reset before the recorder goes away.
    PopupRecorder() {
        setPopupPresenter([this](const std::string& title, const std::string& message) {
            popups.emplace_back(title, message);
        });
    }
    ~PopupRecorder() { setPopupPresenter(nullptr); }
    PopupRecorder(const PopupRecorder&) = delete;
    PopupRecorder& operator=(const PopupRecorder&) = delete;

    std::vector<std::pair<std::string, std::string>> popups;
};

} // namespace wisp::test
