#pragma once

#include <string>
#include <string_view>

namespace wisp {

// Looks `name` up the way the system's shell would find a command, without running one: a
// name with a folder part is taken as it is; otherwise each folder of `searchPath` (Linux:
// colon-separated, tried for an executable regular file; Windows: semicolon-separated, tried
// for `name` and `name`.exe; empty entries skipped) is tried. Empty when nothing is found. One definition per
// system (LinuxProcess.cpp, Win32Process.cpp).
std::string findProgram(const std::string& name, std::string_view searchPath);

// The PATH of this program's environment (Linux: the system's default search path without
// one; Windows: empty).
std::string defaultSearchPath();

} // namespace wisp
