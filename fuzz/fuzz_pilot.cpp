// Tournament pilot files (.CHR): any bytes read safely, and what is shown of them is either
// unknown or a value the game could have written.
#include "FuzzSupport.h"
#include "gamedata/PilotFile.h"

#include <algorithm>
#include <string>

using namespace wisp;

namespace {

// Accepts space to tilde. A byte above 0x7F fails whether char is signed (negative, below 0x20) or
// unsigned (above 0x7E). Empty text passes, which is why the name check asks for non-empty as
// well.
bool printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PilotFile file(fuzz::bytes(data, size));
    fuzz::check(!file.name || (!file.name->empty() && printable(*file.name)), "a name is printable");
    fuzz::check(!file.tournament || printable(*file.tournament), "a tournament is printable");
    fuzz::check(!file.harId || (*file.harId >= 0 && *file.harId <= 10), "a HAR is in the table");
    // The places are tested before they are dereferenced, so a rank without places fails the
    // check. Rank 3 of 2 places fails too.
    fuzz::check(!file.rank || (file.places && *file.rank >= 1 && *file.rank <= *file.places),
                "a rank lies among the places");
    fuzz::check(!file.rank || (file.tournament && !file.tournament->empty()),
                "a rank belongs to a tournament");
    fuzz::check(!file.money || (*file.money >= 0 && *file.money <= PilotFile::maxMoney), "money is sensible");
    fuzz::check(file.opponents.size() <= PilotFile::maxOpponents, "opponents are bounded");
    // The equality binds both ways: a short file or one without a photo must name a problem, and a
    // full block with a photo must name none.
    fuzz::check(file.problem.empty() == (size >= PilotFile::blockSize && file.hasPhoto),
                "whole means a photo");
    for (const PilotFile::Opponent& opponent : file.opponents) {
        fuzz::check(!opponent.name || printable(*opponent.name), "an opponent's name is printable");
    }
    // The texts are built even when the fields behind them are absent, so the wording for unknown
    // values is checked too.
    const std::string shown =
        file.nameText() + file.harText() + file.rankText() + file.recordText() + file.moneyText();
    fuzz::check(printable(shown), "what is shown is printable");
    return 0;
}
