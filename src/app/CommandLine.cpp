/*
 * Turns the argument list into one request or throws CommandLineError. The first argument picks
 * the option and the list's length is checked against what that option takes. Port and address
 * parsers report bad values as std::invalid_argument, which is rethrown with the option's name in
 * front and the hint about --help behind.
 */
#include "app/CommandLine.h"

#include "dosbox/NetworkAddress.h"

namespace wisp {

namespace {

std::string withHelp(const std::string& problem) {
    return problem + "\nRun wisp --help to see the options.";
}

} // namespace

CommandLineRequest parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineRequest request;
    // No arguments leaves the default request, kind NORMAL, and makes the access to arguments[0]
    // below valid.
    if (arguments.empty()) {
        return request;
    }
    const std::string& option = arguments[0];
    if (option == "--help" || option == "-h") {
        if (arguments.size() > 1) {
            throw CommandLineError(withHelp("--help takes no value."));
        }
        request.kind = CommandLineRequest::Kind::HELP;
        return request;
    }
    if (option == "--host") {
        // The option itself counts: "--host" has size 1 and leaves the port unset, "--host 5000"
        // has size 2 and sets it, and size 3 is refused.
        if (arguments.size() > 2) {
            throw CommandLineError(withHelp("--host takes at most one value, the port."));
        }
        request.kind = CommandLineRequest::Kind::HOST;
        if (arguments.size() == 2) {
            try {
                request.port = parseNetworkPort(arguments[1]);
            } catch (const std::invalid_argument& e) {
                throw CommandLineError(withHelp(std::string("--host: ") + e.what()));
            }
        }
        return request;
    }
    if (option == "--join") {
        if (arguments.size() != 2) {
            throw CommandLineError(withHelp("--join takes one value: the host's ADDRESS or ADDRESS:PORT."));
        }
        try {
            // Called only for its exception; the result is discarded and the text is kept as
            // typed, so whoever uses the address has to parse it again and supply a port if none
            // was given.
            parseJoinAddress(arguments[1], defaultNetworkPort);
        } catch (const std::invalid_argument& e) {
            throw CommandLineError(withHelp(std::string("--join: ") + e.what()));
        }
        request.kind = CommandLineRequest::Kind::JOIN;
        request.address = arguments[1];
        return request;
    }
    throw CommandLineError(withHelp("Unknown option \"" + option + "\"."));
}

// The default port is spelled out in this text, not taken from a constant, so it must be edited by
// hand if the default changes.
std::string commandLineHelp() {
    return "Usage: wisp [--host [PORT] | --join ADDRESS[:PORT] | --help]\n"
           "\n"
           "Without options Wisp opens its window and menus.\n"
           "\n"
           "  --host [PORT]           open the window and host a network game at once, its\n"
           "                          DOSBox serving on UDP port PORT (default: the Network\n"
           "                          Port setting, 21300 unless changed)\n"
           "  --join ADDRESS[:PORT]   open the window and join the network game hosted at\n"
           "                          ADDRESS (an IPv4 address or a host name), on UDP port\n"
           "                          PORT (default: the Network Port setting)\n"
           "  --help                  show this text\n"
           "\n"
           "A command line Wisp does not understand ends it with status 2 before any window\n"
           "opens.\n";
}

} // namespace wisp
