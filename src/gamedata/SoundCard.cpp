/*
 * Decides whether the emulated Gravis card stays on by comparing the name stored in the game's
 * sound card file. Only a name that was read and differs turns it off.
 */
#include "gamedata/SoundCard.h"

#include "gamedata/GameFiles.h"
#include "platform/Bytes.h"
#include "platform/Log.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace wisp {

namespace {

constexpr size_t cardNameOffset = 8;
constexpr std::string_view gravisName = "MASIULTRASND";

} // namespace

bool SoundCard::isGravisEnabled(const std::filesystem::path& omfPath) {
    const auto file = resolveGameFile(omfPath, soundCardName);
    std::error_code ec;
    // With the `error_code` overload, a failed lookup gives false instead of throwing, so it is
    // answered like a missing file.
    if (!std::filesystem::exists(file, ec)) {
        return true;
    }
    try {
        const std::vector<uint8_t> bytes =
            readFile(file, cardNameOffset + gravisName.size(), Overflow::TRUNCATE);
        ByteReader in(bytes);
        in.skip(cardNameOffset);
        auto name = in.bytes(gravisName.size());
        return std::equal(name.begin(), name.end(), gravisName.begin(), gravisName.end(),
                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    } catch (const std::exception& e) {
        writeLog(std::string("Could not read the sound card from ") + file.string() + " (" + e.what() +
                 "), keeping Gravis UltraSound enabled");
        return true;
    }
}

} // namespace wisp
