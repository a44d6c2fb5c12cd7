/*
 * Finds an existing folder by climbing from the wanted path towards its root: with "/games/old/x"
 * gone but "/games" present, the answer is "/games".
 */
#include "platform/DialogStart.h"

#include "platform/PathText.h"

namespace wisp {

namespace fs = std::filesystem;

fs::path dialogStartFolder(std::string_view start, const fs::path& fallback) {
    std::error_code ec;
    if (!start.empty()) {
        fs::path path = fs::absolute(pathFromUtf8(start), ec);
        if (!ec) {
            path = path.lexically_normal();
            if (!path.has_filename() && path != path.root_path()) {
                path = path.parent_path(); // "folder/" after a final "."
            }
            for (fs::path folder = path; !folder.empty(); folder = folder.parent_path()) {
                // An error here counts as "no folder", and the climb continues.
                if (fs::is_directory(folder, ec)) {
                    return folder.make_preferred();
                }
                // A root is its own parent, so without this the loop would never end.
                if (folder == folder.parent_path()) {
                    break;
                }
            }
        }
    }
    fs::path folder = fs::absolute(fallback, ec);
    return ec ? fallback : folder.lexically_normal().make_preferred();
}

} // namespace wisp
