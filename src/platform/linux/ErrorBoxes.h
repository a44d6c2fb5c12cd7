#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wisp {

// Error boxes that never hold this program up: each is shown by a program started afresh
// (this program's own executable in its box mode, see runErrorBoxHelper), never waited for,
// and ended together with this program however it ends. The helper shows zenity's box when
// zenity is installed and SDL's own box otherwise; neither shares this program's X
// connection, so a box can never keep this program's window on screen.
class ErrorBoxes {
public:
    // `helper` is the program started in box mode (default: this executable); `zenity` a
    // path or a name looked up in `searchPath` (this program's PATH when none is given).
    explicit ErrorBoxes(std::string helper = {}, std::string zenity = "zenity",
                        std::optional<std::string> searchPath = std::nullopt);
    // Ends the boxes still open.
    ~ErrorBoxes();
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    // Starts a box and returns at once; false when no box program could be started.
    bool show(const std::string& title, const std::string& message);
    // The boxes still on screen (their helpers' process ids); ended ones are reaped.
    const std::vector<pid_t>& open();
    // Waits until every box is closed or `limit` has passed; true when all are closed.
    bool waitUntilClosed(std::chrono::milliseconds limit);

    // The argument that starts the helper's box mode.
    static constexpr const char* boxModeArgument = "--wisp-error-box";

private:
    void reap();

    std::string helper_;
    std::string zenity_;
    std::optional<std::string> searchPath_;
    std::vector<pid_t> boxes_;
};

// What the helper does before it shows anything, given its arguments after the box-mode
// argument: this program's id, the zenity to run (may be empty), the title and the message.
// It closes every inherited descriptor but the standard three, makes itself the leader of
// a process group of its own, arranges to be ended when the starting program ends (and to
// end everything it started then, SDL's drawing process included), and, when a zenity is
// given, becomes zenity. Returns false when the starting program is gone already (the box
// must not be shown) or the arguments are wrong; true when the caller is to show its own box.
struct ErrorBoxRequest {
    pid_t starter = 0;
    std::string zenity;
    std::string title;
    std::string message;
};
std::optional<ErrorBoxRequest> parseErrorBoxArguments(const std::vector<std::string>& args);
bool prepareErrorBoxHelper(const ErrorBoxRequest& request);

} // namespace wisp
