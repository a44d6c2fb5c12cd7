/*
 * Turns the bytes of SETUP.CFG into fields and back. read and buildFile walk the same layout in
 * the same order, so a change to one needs its match in the other. read sets loadSuccess_ as its
 * last step, and writeFile asks for it before replacing a file. Options packed into flags_ are
 * changed through masks that leave the neighbouring bits alone.
 */
#include "gamedata/OMFConf.h"

#include "platform/Bytes.h"
#include "platform/Log.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

namespace wisp {

namespace {

// Fills the start of `block` with what is left of the input, at most its size.
template <size_t N> void readBlock(ByteReader& in, std::array<uint8_t, N>& block) {
    auto part = in.bytes(std::min(N, in.remaining()));
    std::copy(part.begin(), part.end(), block.begin());
}

void reportLoadError(std::string_view message) {
    showErrorPopup(OMFConf::errorTitle, message.empty() ? std::string_view("Unknown Error") : message);
}

// Each mask belongs to one byte: p1PowerMask and rehitMask to flags_[0], p2PowerMask to flags_[1],
// hyperMask and hazardsMask to flags_[2].
constexpr uint8_t p1PowerMask = 0xE0;
constexpr uint8_t rehitMask = 0x04;
constexpr uint8_t p2PowerMask = 0x1C;
constexpr uint8_t hyperMask = 0x20;
constexpr uint8_t hazardsMask = 0x10;

void setBit(uint8_t& byte, uint8_t mask, bool on) {
    byte = static_cast<uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

} // namespace

OMFConf::OMFConf(std::span<const uint8_t> source) {
    ByteReader in(source);
    // Catching inside the constructor lets the object survive with the fields read before the
    // failure.
    try {
        read(in);
    } catch (const std::exception& e) {
        reportLoadError(e.what());
    } catch (...) {
        reportLoadError("");
    }
}

OMFConf OMFConf::loadFile(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    try {
        bytes = readFile(file, fileSize, Overflow::TRUNCATE); // bytes after the layout are not used
    } catch (const std::exception& e) {
        reportLoadError(e.what());
        return OMFConf();
    }
    return OMFConf(bytes);
}

void OMFConf::read(ByteReader& in) {
    speed_ = in.u8();
    readBlock(in, controlSettings_);
    p1ControlType_ = in.s16();
    in.skip(4);
    readBlock(in, unknowns_);
    difficulty_ = in.s16();
    throwRange_ = in.s16();
    hitPause_ = in.s16();
    blockDamage_ = in.s16();
    vitality_ = in.s16();
    jumpHeight_ = in.s16();
    // Unlike readBlock, this asks for all eight bytes whatever is left of the input.
    auto flagBytes = in.bytes(flags_.size());
    std::copy(flagBytes.begin(), flagBytes.end(), flags_.begin());
    sound_ = in.u8();
    music_ = in.u8();
    // As readBlock accepts short input, a file that ends inside this last block still counts as
    // loaded, with zeros for the rest.
    readBlock(in, unkFooter_);
    loadSuccess_ = true;
}

void OMFConf::buildFile(ByteWriter& sink, bool isSinglePlayer) const {
    // Only the low byte is written, so the speed must be 0 to 255 to read back the same.
    sink.u8(static_cast<uint8_t>(speed_));
    sink.bytes(controlSettings_);
    // These three values fill the six bytes that read takes as p1ControlType_ and skips; what the
    // file held there is not written back.
    sink.u16(8);
    sink.u16(7);
    sink.u16(isSinglePlayer ? 7 : 8);
    sink.bytes(unknowns_);
    for (int32_t value : {difficulty_, throwRange_, hitPause_, blockDamage_, vitality_, jumpHeight_}) {
        sink.u16(static_cast<uint16_t>(value));
    }
    sink.bytes(flags_);
    sink.u8(static_cast<uint8_t>(sound_));
    sink.u8(static_cast<uint8_t>(music_));
    sink.bytes(unkFooter_);
}

std::vector<uint8_t> OMFConf::buildFile(bool isSinglePlayer) const {
    ByteWriter writer;
    writer.data().reserve(fileSize);
    buildFile(writer, isSinglePlayer);
    return std::move(writer.data());
}

void OMFConf::writeFile(const std::filesystem::path& file, bool isSinglePlayer) const {
    if (!loadSuccess_) {
        throw std::runtime_error("The OMF configuration was not read completely, so it is not written back");
    }
    writeFileAtomic(file, buildFile(isSinglePlayer));
}

// The field ends at the top of the byte, so the shift needs no mask: 0xA4 gives 5.
int32_t OMFConf::p1power() const {
    return flags_[0] >> 5;
}

void OMFConf::setP1power(int32_t value) {
    // Setting 3 in 0xA4 clears it to 0x04 and adds 0x60, giving 0x64 with the rehit bit kept.
    flags_[0] = static_cast<uint8_t>((flags_[0] & ~p1PowerMask) | ((value & 7) << 5));
}

// The mask drops the bits above the field: 0xF4 shifts to 0x3D, which leaves 5.
int32_t OMFConf::p2power() const {
    return (flags_[1] >> 2) & 7;
}

void OMFConf::setP2power(int32_t value) {
    flags_[1] = static_cast<uint8_t>((flags_[1] & ~p2PowerMask) | ((value & 7) << 2));
}

bool OMFConf::rehitMode() const {
    return (flags_[0] & rehitMask) != 0;
}
void OMFConf::setRehitMode(bool on) {
    setBit(flags_[0], rehitMask, on);
}
bool OMFConf::hyperMode() const {
    return (flags_[2] & hyperMask) != 0;
}
void OMFConf::setHyperMode(bool on) {
    setBit(flags_[2], hyperMask, on);
}
bool OMFConf::hazards() const {
    return (flags_[2] & hazardsMask) != 0;
}
void OMFConf::setHazards(bool on) {
    setBit(flags_[2], hazardsMask, on);
}

} // namespace wisp
