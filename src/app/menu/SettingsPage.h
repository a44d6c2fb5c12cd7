#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

struct MenuContext;

// One line of a settings list: its label and height (in image pixels), what Select does
// there, and its help line. Optional: its value at the right of the line, a path shown on
// the line below it, whether the line is drawn red (it cannot be used now), why it cannot
// be entered (said in red instead of the help), and what a pad's player must know about
// the box of the desktop it opens.
struct SettingsRow {
    std::string_view label{};
    int y = 0;
    std::function<void()> run{};
    std::string_view help{};
    std::function<std::string()> value{};
    std::function<std::string()> path{};
    std::function<bool()> red{};
    std::function<std::string()> problem{};
    std::string_view keyboardNote{};
};

// A list of settings entered from the Settings tab: a table of rows, each changing its
// setting when selected. Changes stay in memory until they are saved or written before a
// start.
class SettingsPage {
public:
    explicit SettingsPage(MenuContext& parts) : parts(parts) {}
    virtual ~SettingsPage() = default;
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    const std::vector<SettingsRow>& rows() const { return pageRows; }
    // Runs the row's action; a row outside the list does nothing.
    virtual void select(int row) {
        if (row >= 0 && static_cast<size_t>(row) < pageRows.size() &&
            pageRows[static_cast<size_t>(row)].run) {
            pageRows[static_cast<size_t>(row)].run();
        }
    }

protected:
    // "On" or "Off"; "Yes" or "No".
    static std::string onOff(bool on) { return on ? "On" : "Off"; }
    static std::string yesNo(bool yes) { return yes ? "Yes" : "No"; }
    // Where a file dialog starts when no file is chosen yet: the name in the working folder.
    static std::string besideProgram(const std::string& name);
    // Stores a dialog's answer with `store`: nothing happens when no dialog appeared; a
    // cancel stores the empty text only when `cancelClears`; a path that does not exist or
    // is not UTF-8 text is refused with a message. Returns whether anything was stored.
    static bool acceptChosenPath(const std::optional<std::string>& answer, bool cancelClears,
                                 const std::function<void(std::string)>& store);

    MenuContext& parts;
    std::vector<SettingsRow> pageRows;
};

} // namespace wisp
