#pragma once

#include <string>

namespace wisp {

// SDL's own error box, in this process; Enter and Escape both close it. The last resort of
// the error popups when the desktop's own box cannot be shown.
void showSdlErrorBox(const std::string& title, const std::string& message);

} // namespace wisp
