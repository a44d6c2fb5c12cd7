#include "app/DosBoxProgramDialog.h"

namespace wisp {

// The DOSBox program here (/usr/bin/dosbox) has no extension, so every file is offered.
const DosBoxProgramDialog& dosBoxProgramDialog() {
    static const DosBoxProgramDialog dialog{"Select the DOSBox program", "", "", ""};
    return dialog;
}

} // namespace wisp
