#pragma once

// Helpers every layer's tests share: temporary folders, file writing, recorded popups and a
// borrowed working folder. Header-only and built on the platform layer alone, so the tests of
// the lowest layers can use it without linking anything more.

#include "platform/Log.h"

#ifdef _WIN32
#include <process.h>
#include <stdlib.h>
// From kernel32, declared here so that this header does not bring in all of windows.h.
extern "C" __declspec(dllimport) int __stdcall SetEnvironmentVariableA(const char* name, const char* value);
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Skips a test whose outside part (X server, DOSBox, nasm, the shared fixtures) is missing,
// except in CI (CI=true), where a missing part means a broken install step: there it fails.
#define WISP_SKIP_UNLESS_CI(message)                                                                         \
    do {                                                                                                     \
        const char* ci_ = std::getenv("CI");                                                                 \
        if (ci_ != nullptr && std::string_view(ci_) == "true") {                                             \
            GTEST_FAIL() << "missing in CI: " << message;                                                    \
        }                                                                                                    \
        GTEST_SKIP() << message;                                                                             \
    } while (false)

namespace wisp::test {

// Sets or removes one variable of this process's environment (children started later see
// the change).
inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    // The C runtime's copy and the system's (which DLLs such as SDL read) both change.
    _putenv_s(name, value);
    SetEnvironmentVariableA(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unsetEnvironment(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
    SetEnvironmentVariableA(name, nullptr);
#else
    ::unsetenv(name);
#endif
}

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
// The name holds the process id and a count, so neither two test processes running side by
// side nor two folders of one test ever share it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("wisp-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A folder left behind by a crashed process that had the same id starts out empty too.
        allowRemoval();
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken the folder's own permissions away; removal needs them back.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        allowRemoval();
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // The path of `name` inside the folder, as a string.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    // Windows refuses to delete a read-only file (a fixture copied with its attributes):
    // every file in the folder becomes writable first.
    void allowRemoval() const {
#ifdef _WIN32
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(path_, ec);
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
#endif
    }

    std::filesystem::path path_;
};

// Replaces the file's contents with `bytes`. Throws when the file cannot be written, so a
// test never goes on with set-up that did not happen.
inline void writeBytes(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    writeBytes(path, bytes.data(), bytes.size());
}

inline void writeText(const std::filesystem::path& path, std::string_view text) {
    writeBytes(path, text.data(), text.size());
}

// The file's contents; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Popup {
    std::string title;
    std::string message;
    bool operator==(const Popup&) const = default;
};

// Records every error popup while alive, in order; no dialog ever opens.
class PopupRecorder {
public:
    PopupRecorder() {
        setPopupPresenter([this](const std::string& title, const std::string& message) {
            popups.push_back({title, message});
        });
    }
    ~PopupRecorder() { setPopupPresenter(nullptr); }
    PopupRecorder(const PopupRecorder&) = delete;
    PopupRecorder& operator=(const PopupRecorder&) = delete;

    std::vector<Popup> popups;
};

// Makes `folder` the working folder for the life of the object, then returns to the one
// that was current before.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDirectory() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Runs `read` (a reader of `file`) and answers whether it returned within 5 seconds. A
// reader still blocked then in opening a FIFO is let go (a writer end is opened) before
// this returns, so the test can go on.
template <typename Read> bool returnsWithin5s(const std::filesystem::path& file, Read&& read) {
    auto reading = std::async(std::launch::async, std::forward<Read>(read));
    if (reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        reading.get();
        return true;
    }
#ifndef _WIN32
    int unblock = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    reading.wait();
    if (unblock >= 0) {
        ::close(unblock);
    }
#else
    (void)file;
    reading.wait();
#endif
    return false;
}

} // namespace wisp::test
