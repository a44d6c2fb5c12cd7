#pragma once

#include "platform/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace wisp {

// The game's own options file, SETUP.CFG, in memory. Only a handful of options are changed
// here (speed, both players' power, hyper mode, rehit mode, hazards); every other byte is
// carried from the read to the write exactly as it was.
class OMFConf {
public:
    static constexpr size_t fileSize = 296;
    static constexpr const char* errorTitle = "Error loading OMF configuration";

    // The values a file that ends early leaves in place; `loadSuccess` false.
    OMFConf() = default;

    // Reads the file's bytes. Never throws: a file that ends before a required field shows
    // the error popup, keeps what was read so far and leaves `loadSuccess()` false.
    explicit OMFConf(std::span<const uint8_t> source);

    // Reads `file` (usually omfPath/"SETUP.CFG") the same way; a file that cannot be read
    // is reported by the same popup.
    static OMFConf loadFile(const std::filesystem::path& file);

    // The 296 bytes of the file with the current options. `isSinglePlayer` only chooses the
    // third control value (7 for a one-player start, 8 otherwise).
    void buildFile(ByteWriter& sink, bool isSinglePlayer) const;
    std::vector<uint8_t> buildFile(bool isSinglePlayer) const;

    // Replaces `file`'s contents with buildFile's bytes (replaceFileContents: through a link to
    // its target, keeping its mode and owner, via a temporary file where the folder allows it,
    // so the game never finds a half-written SETUP.CFG). Refuses (throws) for a configuration that
    // did not load completely, as writing it would replace the unread options with defaults.
    // Write errors are thrown as std::runtime_error.
    void writeFile(const std::filesystem::path& file, bool isSinglePlayer) const;

    bool loadSuccess() const { return loadSuccess_; }
    int32_t speed() const { return speed_; }
    void setSpeed(int32_t value) { speed_ = value; }
    int32_t difficulty() const { return difficulty_; }
    int32_t throwRange() const { return throwRange_; }
    int32_t hitPause() const { return hitPause_; }
    int32_t blockDamage() const { return blockDamage_; }
    int32_t vitality() const { return vitality_; }
    int32_t jumpHeight() const { return jumpHeight_; }
    int32_t sound() const { return sound_; }
    int32_t music() const { return music_; }
    const std::array<uint8_t, 8>& flags() const { return flags_; }

    // Bit fields inside `flags`. Power values are 0 to 7; only the low 3 bits of a new value
    // are kept.
    int32_t p1power() const;
    void setP1power(int32_t value);
    int32_t p2power() const;
    void setP2power(int32_t value);
    bool rehitMode() const;
    void setRehitMode(bool on);
    bool hyperMode() const;
    void setHyperMode(bool on);
    bool hazards() const;
    void setHazards(bool on);

private:
    void read(ByteReader& in);

    bool loadSuccess_ = false;
    int32_t speed_ = 8;
    int32_t difficulty_ = 0;
    int32_t throwRange_ = 100;
    int32_t hitPause_ = 4;
    int32_t blockDamage_ = 0;
    int32_t vitality_ = 100;
    int32_t jumpHeight_ = 100;
    std::array<uint8_t, 8> flags_{};
    int32_t sound_ = 10;
    int32_t music_ = 10;
    std::array<uint8_t, 211> controlSettings_{};
    int32_t p1ControlType_ = -1;
    std::array<uint8_t, 18> unknowns_{};
    std::array<uint8_t, 38> unkFooter_{};
};

} // namespace wisp
