// SETUP.CFG: a file that reads is written back with every byte the program does not own
// unchanged, and the written file reads back to the same file.
#include "FuzzSupport.h"
#include "gamedata/OMFConf.h"

using namespace wisp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OMFConf conf(fuzz::bytes(data, size));
    if (!conf.loadSuccess()) {
        return 0;
    }
    for (bool single : {true, false}) {
        std::vector<uint8_t> written = conf.buildFile(single);
        fuzz::check(written.size() == OMFConf::fileSize, "296 bytes written");
        for (size_t i = 0; i < std::min(size, written.size()); ++i) {
            if (i < 212 || i > 217) {
                fuzz::check(written[i] == data[i], "bytes outside the control fields are kept");
            }
        }
        OMFConf again(written);
        fuzz::check(again.loadSuccess(), "a written file reads");
        fuzz::check(again.buildFile(single) == written, "read then written gives the same file");
    }
    return 0;
}
