// Windows command lines: any line splits; every argument quoted and joined splits back to
// the same arguments.
#include "FuzzSupport.h"
#include "dosbox/WindowsCommandLine.h"

using namespace wisp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text(data, size);
    if (text.find('\0') != std::string_view::npos) {
        return 0;
    }
    std::vector<std::string> args = parseWindowsCommandLine(text);
    // The input itself as one argument after a plain program name.
    std::vector<std::string> again = parseWindowsCommandLine("prog " + quoteWindowsArgument(text));
    fuzz::check(again.size() == 2 && again[0] == "prog" && again[1] == text,
                "one quoted argument comes back");
    // The split arguments quoted again (all but the program name) give the same arguments.
    if (!args.empty() && args[0].find_first_of(" \t\"") == std::string::npos && !args[0].empty()) {
        std::string line = args[0];
        for (size_t i = 1; i < args.size(); ++i) {
            line += " " + quoteWindowsArgument(args[i]);
        }
        fuzz::check(parseWindowsCommandLine(line) == args, "quoted arguments split back the same");
    }
    return 0;
}
