// Replays: a whole read and the summary the replay list keeps agree on everything they
// both know; a file the whole read refuses is a summary with a problem (or no replay).
#include "FuzzSupport.h"
#include "gamedata/Replay.h"
#include "platform/Bytes.h"

#include <optional>

using namespace wisp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<Replay> summary;
    try {
        summary.emplace(fuzz::bytes(data, size), "F.REC", 0, Replay::Keep::SUMMARY);
    } catch (const FormatError&) {
        fuzz::check(size < Replay::headerSize, "only a cut header fails a summary");
    }
    try {
        Replay whole(fuzz::bytes(data, size), "F.REC", 0);
        fuzz::check(summary.has_value(), "a whole replay has a summary");
        fuzz::check(summary->problem().empty(), "a whole replay has no problem");
        fuzz::check(whole.events().size() == summary->eventCount(), "event counts agree");
        fuzz::check(whole.lastTick() == summary->lastTick(), "last ticks agree");
        fuzz::check(whole.events().empty() || whole.events().back().timeCode == whole.lastTick(),
                    "last tick");
        fuzz::check(whole.p1Name() == summary->p1Name() && whole.p2Name() == summary->p2Name(),
                    "names agree");
        (void)whole.stage();
        (void)whole.p1Har();
        (void)whole.p2Har();
        (void)whole.getRounds();
    } catch (const FormatError&) {
        fuzz::check(!summary || !summary->problem().empty(), "a refused replay's summary names a problem");
    }
    return 0;
}
