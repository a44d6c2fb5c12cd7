/*
 * Brings an out-of-range selection back into the list, then scrolls the window just far enough to
 * show it.
 */
#include "app/menu/MenuList.h"

namespace wisp {

void MenuList::keepInView(int count) {
    if (selected_ >= count) {
        selected_ = 0;
    } else if (selected_ < 0) {
        selected_ = count - 1;
    }
    if (selected_ < first_) {
        first_ = selected_;
    } else if (selected_ >= first_ + visible_) {
        // With 8 visible lines, selection 10 gives first_ 3, which puts it on the bottom line.
        first_ = selected_ - visible_ + 1;
    }
}

} // namespace wisp
