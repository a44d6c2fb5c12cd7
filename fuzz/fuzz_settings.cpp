// The settings file: anything is read or refused with an exception; what reads is written
// and read back to the same settings, and the written text is the same again.
#include "FuzzSupport.h"
#include "settings/WispConf.h"

#include <exception>

using namespace wisp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WispConfFile file;
    try {
        file = decodeWispConfFile(fuzz::text(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    fuzz::check(file.enhancement >= 0 && file.enhancement <= WispConf::maxEnhancement,
                "enhancement in range");
    fuzz::check(file.p1Colors.size() >= 3 && file.p2Colors.size() >= 3, "three colours at least");
    // An absent (null) name is left out when written, so it reads back as the default name.
    const WispConfFile defaults;
    const std::string written = encodeWispConfFile(file);
    if (!file.p1name) {
        file.p1name = defaults.p1name;
    }
    if (!file.p2name) {
        file.p2name = defaults.p2name;
    }
    WispConfFile again = decodeWispConfFile(written);
    fuzz::check(again == file, "written settings read back the same");
    fuzz::check(encodeWispConfFile(again) == written, "written twice gives the same text");
    return 0;
}
