#include "app/DosBoxProgramDialog.h"

namespace wisp {

// Windows programs end in ".exe".
const DosBoxProgramDialog& dosBoxProgramDialog() {
    static const DosBoxProgramDialog dialog{"Select DOSBox.exe", "*.exe", "executable files", "DOSBox.exe"};
    return dialog;
}

} // namespace wisp
