#pragma once

#include "fakes/ScopedVariable.h"
#include "fakes/TestSupport.h"
#include "platform/Process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wisp::testing {

namespace fs = std::filesystem;

// The shared helpers, under the names these tests use.
using test::readText;
using test::TempDir;
using test::writeText;

using ScopedEnv = test::ScopedVariable;

// Generous bounds so that a broken child fails the test instead of hanging it.
inline bool waitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    // Existence ends the wait, so the file may still be growing when this returns true.
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::optional<int> waitForExit(ChildProcess& child,
                                      std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // An exit status of 0 is still a filled optional, so a clean exit ends the wait too.
        if (auto status = child.poll()) {
            return status;
        }
        if (std::chrono::steady_clock::now() > until) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline std::string fakeDosboxPath() {
    return std::string(WISP_BINARY_DIR) + "/standins/fake_dosbox";
}

// The stand-in emulator's record: "key value" lines.
struct FakeDosboxRecord {
    std::vector<std::pair<std::string, std::string>> lines;

    static FakeDosboxRecord read(const std::string& path) {
        FakeDosboxRecord r;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the first space: "set a b" gives the key "set" and the value "a b".
            // Without a space the whole line is the key and the value is empty.
            size_t space = line.find(' ');
            r.lines.emplace_back(line.substr(0, space),
                                 space == std::string::npos ? "" : line.substr(space + 1));
        }
        return r;
    }
    std::vector<std::string> all(const std::string& key) const {
        std::vector<std::string> out;
        for (const auto& [k, v] : lines) {
            if (k == key) {
                out.push_back(v);
            }
        }
        return out;
    }
    // The first of repeated keys wins; an absent key and an empty value both give "".
    std::string one(const std::string& key) const {
        auto v = all(key);
        return v.empty() ? std::string() : v.front();
    }
};

} // namespace wisp::testing
