#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp {

// What the command line asks for. Without arguments the program starts as always.
struct CommandLineRequest {
    enum class Kind { NORMAL, HELP, HOST, JOIN };
    Kind kind = Kind::NORMAL;
    std::optional<uint16_t> port; // HOST: the port given, else the setting's
    std::string address;          // JOIN: ADDRESS or ADDRESS:PORT as given (already checked)
    bool operator==(const CommandLineRequest&) const = default;
};

// A command line the program does not understand; the message says what is wrong.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exit status of a command line the program does not understand.
inline constexpr int commandLineErrorStatus = 2;

// `arguments` without the program's name: nothing, "--help" (or "-h"), "--host [PORT]" or
// "--join ADDRESS[:PORT]". Throws CommandLineError for anything else, an address or port
// included that is not valid.
CommandLineRequest parseCommandLine(const std::vector<std::string>& arguments);

// The text that --help shows.
std::string commandLineHelp();

} // namespace wisp
