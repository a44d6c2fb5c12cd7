#pragma once

#include "app/menu/WispMenu.h"

#include <string>

namespace wisp {

// A keyboard drawn on the screen, for typing a pilot name with a pad: the directions move
// over the letters, Select types the one highlighted (or Space, Delete, Done on the last
// row), Back leaves without a change. Done stores the name as the desktop's box would.
class PilotKeyboard : public WispMenu {
public:
    static constexpr int columns = 10;
    // The letter rows, then one row of Space, Delete and Done.
    static constexpr const char* letterRows[] = {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ0123", "456789.-!?"};
    static constexpr int letterRowCount = 4;
    static constexpr int actionCount = 3;
    // The longest name the game shows.
    static constexpr size_t maxLength = 18;

    explicit PilotKeyboard(MenuContext& parts) : WispMenu(parts) {}

    // For player 0 or 1, starting from `text`.
    void open(int player, std::string text);
    bool isOpen() const { return open_; }
    const std::string& text() const { return text_; }

    void up() override;
    void down() override;
    void left() override;
    void right() override;
    void select() override;
    void cancel() override { open_ = false; }
    // A key by its number: row * columns + column.
    bool pointAt(int key) override;
    void render(WispWindow& window, int frame) override;
    void reset() override { open_ = false; }

private:
    int rowLength(int row) const { return row < letterRowCount ? columns : actionCount; }

    bool open_ = false;
    int player_ = 0;
    std::string text_;
    int row_ = 0;
    int column_ = 0;
};

} // namespace wisp
