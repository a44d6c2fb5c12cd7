/*
 * Moves values between this program and DOSBox's memory: the typed calls convert to and from
 * little-endian bytes, and the two general transfers check the range, add entryPointer_ and hand
 * the bytes to ProcessMemory. Between beginFrame and endFrame a read can be answered from a batch
 * holding the places the previous frame read, and a successful write is patched into that batch so
 * that later reads see it. memory_ is borrowed, so the object given to attach must outlive its use
 * here, up to detach.
 */
#include "gamelink/EmulatorMemory.h"

#include "platform/Log.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <array>
#include <string>

namespace wisp {

void EmulatorMemory::attach(ProcessMemory& memory, uint64_t entryPointer) {
    memory_ = &memory;
    entryPointer_ = entryPointer;
    outsideReported_ = false;
    failuresReported_.clear();
}

void EmulatorMemory::detach() {
    memory_ = nullptr;
    entryPointer_ = 0;
    // Both lists go, so that a later attach cannot answer reads with bytes fetched from the
    // process that ended.
    readThisFrame_.clear();
    fetched_.clear();
}

void EmulatorMemory::beginFrame() {
    inFrame_ = true;
    // Last frame's list becomes the batch; the swap hands the older list to readThisFrame_, which
    // is why that is cleared next.
    fetched_.swap(readThisFrame_);
    readThisFrame_.clear();
    if (fetched_.empty() || !located()) {
        fetched_.clear();
        return;
    }
    std::vector<ReadPiece> pieces;
    pieces.reserve(fetched_.size());
    size_t total = 0;
    // Places are packed back to back: sizes 1, 2 and 4 stand at 0, 1 and 3, for a total of 7.
    for (FramePlace& place : fetched_) {
        place.at = total;
        total += place.size;
    }
    // Resized before the pieces are built, because they hold pointers into this buffer and growing
    // it could move it.
    frameBytes_.resize(total);
    for (const FramePlace& place : fetched_) {
        pieces.push_back(
            {entryPointer_ + static_cast<uint64_t>(place.offset), frameBytes_.data() + place.at, place.size});
    }
    if (memory_->readMany(pieces) != 0) {
        fetched_.clear(); // the frame's reads go one by one and report their own errors
    }
}

void EmulatorMemory::endFrame() {
    inFrame_ = false;
    fetched_.clear();
}

bool EmulatorMemory::readFromFrame(int64_t offset, std::span<uint8_t> output) {
    bool known = false;
    // Noted even when the batch answers the read, or the place would drop out of the next batch.
    // Offset and size must both match, so 2 bytes at 100 and 4 bytes at 100 are separate places.
    for (const FramePlace& place : readThisFrame_) {
        known = known || (place.offset == offset && place.size == output.size());
    }
    // A frame reads a few dozen places; a runaway caller is not followed further.
    if (!known && readThisFrame_.size() < 256) {
        readThisFrame_.push_back({offset, output.size(), 0});
    }
    for (const FramePlace& place : fetched_) {
        if (place.offset == offset && place.size == output.size()) {
            std::copy_n(frameBytes_.begin() + static_cast<std::ptrdiff_t>(place.at), place.size,
                        output.begin());
            return true;
        }
    }
    return false;
}

void EmulatorMemory::keepInFrame(int64_t offset, std::span<const uint8_t> input) {
    // Fetched places may overlap, so every one is checked. With a place of 4 bytes at offset 100
    // standing at 8, a write of 2 bytes at 102 changes frameBytes_[10] and frameBytes_[11].
    for (const FramePlace& place : fetched_) {
        for (size_t i = 0; i < input.size(); ++i) {
            int64_t at = offset + static_cast<int64_t>(i);
            if (at >= place.offset && at < place.offset + static_cast<int64_t>(place.size)) {
                frameBytes_[place.at + static_cast<size_t>(at - place.offset)] = input[i];
            }
        }
    }
}

bool EmulatorMemory::inBounds(int64_t address, size_t size) {
    // Comparing the size with the room left avoids the overflow address + size could have; the
    // earlier tests keep the subtraction from going negative. At 0xFFFFFE, 2 bytes pass and 3 do
    // not.
    return address >= 0 && address <= memorySize && size <= static_cast<uint64_t>(memorySize - address);
}

bool EmulatorMemory::allowed(int64_t offset, size_t size) {
    if (entryPointer_ == 0 || memory_ == nullptr) {
        return false;
    }
    if (!inBounds(offset, size)) {
        if (!outsideReported_) {
            outsideReported_ = true;
            writeLog("Refused an access of " + std::to_string(size) + " bytes at emulated address " +
                     std::to_string(offset) + ", outside the emulated memory");
        }
        return false;
    }
    return true;
}

void EmulatorMemory::reportFailure(bool writing, int error) {
    // Once DOSBox has ended, every read of the frame fails the same way until its end is seen.
    const std::pair<bool, int> cause{writing, error};
    if (std::find(failuresReported_.begin(), failuresReported_.end(), cause) != failuresReported_.end()) {
        return;
    }
    failuresReported_.push_back(cause);
    writeLog(std::string(writing ? "Could not write to" : "Could not read") +
             " DOSBox's memory: " + systemErrorText(error));
}

void EmulatorMemory::readMemoryValue(int64_t offset, std::span<uint8_t> output) {
    if (!allowed(offset, output.size())) {
        return;
    }
    if (inFrame_ && readFromFrame(offset, output)) {
        return;
    }
    if (int error = memory_->read(entryPointer_ + static_cast<uint64_t>(offset), output); error != 0) {
        reportFailure(false, error);
    }
}

void EmulatorMemory::writeMemoryValue(int64_t offset, std::span<const uint8_t> input) {
    if (!allowed(offset, input.size())) {
        return;
    }
    if (int error = memory_->write(entryPointer_ + static_cast<uint64_t>(offset), input); error != 0) {
        // The batch changes only after the process took the write, so a failed write does not show
        // up in later reads.
        reportFailure(true, error);
    } else if (!fetched_.empty()) {
        keepInFrame(offset, input);
    }
}

uint8_t EmulatorMemory::readMemoryByte(int64_t address) {
    // Starts from the cell, so that a read that does not take place gives the old value back.
    std::array<uint8_t, 1> bytes{byteCell_};
    readMemoryValue(address, bytes);
    byteCell_ = bytes[0];
    return byteCell_;
}

uint16_t EmulatorMemory::readMemoryShort(int64_t address) {
    std::array<uint8_t, 2> bytes{static_cast<uint8_t>(shortCell_), static_cast<uint8_t>(shortCell_ >> 8)};
    readMemoryValue(address, bytes);
    shortCell_ = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return shortCell_;
}

uint32_t EmulatorMemory::readMemoryInt(int64_t address) {
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(intCell_ >> (8 * i));
    }
    readMemoryValue(address, bytes);
    // Widened before shifting: a byte promotes to signed int, where a shift by 24 could reach the
    // sign bit.
    intCell_ = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return intCell_;
}

void EmulatorMemory::writeMemoryByte(int64_t address, uint8_t value) {
    byteCell_ = value;
    std::array<uint8_t, 1> bytes{byteCell_};
    writeMemoryValue(address, bytes);
}

void EmulatorMemory::writeMemoryShort(int64_t address, uint16_t value) {
    shortCell_ = value;
    std::array<uint8_t, 2> bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    writeMemoryValue(address, bytes);
}

void EmulatorMemory::writeMemoryInt(int64_t address, uint32_t value) {
    intCell_ = value;
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    writeMemoryValue(address, bytes);
}

void EmulatorMemory::writeMemoryString(int64_t address, std::string_view value, size_t limit) {
    // The text is taken as UTF-8 already; its terminating zero is written when it fits.
    size_t written = 0;
    // The <= allows one step past the text for the zero: "AB" with limit 5 writes A, B, 0 here and
    // two zeros below; with limit 2 no zero is written.
    for (; written < limit && written <= value.size(); ++written) {
        uint8_t byte = written < value.size() ? static_cast<uint8_t>(value[written]) : 0;
        writeMemoryByte(address + static_cast<int64_t>(written), byte);
    }
    for (; written < limit; ++written) {
        writeMemoryByte(address + static_cast<int64_t>(written), 0);
    }
}

void EmulatorMemory::writeMemory(int64_t address, std::span<const uint8_t> value) {
    // Each byte is range-checked on its own, so a span crossing the end of emulated memory is
    // written up to that end.
    for (size_t i = 0; i < value.size(); ++i) {
        writeMemoryByte(address + static_cast<int64_t>(i), value[i]);
    }
}

} // namespace wisp
