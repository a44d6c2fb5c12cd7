#pragma once

#include <string>

namespace wisp {

// How the file dialog that chooses the DOSBox program offers it on this system: its title,
// the file name filter and its description, and the file name it starts on when none is
// chosen yet.
struct DosBoxProgramDialog {
    std::string title;
    std::string filter;
    std::string filterDescription;
    std::string startName;
};

const DosBoxProgramDialog& dosBoxProgramDialog();

} // namespace wisp
