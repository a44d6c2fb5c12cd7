#include "gamelink/EmulatorMemory.h"

#include "platform/Log.h"

#include <array>
#include <string>

namespace wisp {

void EmulatorMemory::attach(ProcessMemory& memory, uint64_t entryPointer) {
    memory_ = &memory;
    entryPointer_ = entryPointer;
    outsideReported_ = false;
}

void EmulatorMemory::detach() {
    memory_ = nullptr;
    entryPointer_ = 0;
}

bool EmulatorMemory::inBounds(int64_t address, size_t size) {
    return address >= 0 && address <= kSize && size <= static_cast<uint64_t>(kSize - address);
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

void EmulatorMemory::readMemoryValue(int64_t offset, std::span<uint8_t> output) {
    if (!allowed(offset, output.size())) {
        return;
    }
    if (int error = memory_->read(entryPointer_ + static_cast<uint64_t>(offset), output); error != 0) {
        printLine("Error! " + std::to_string(error));
    }
}

void EmulatorMemory::writeMemoryValue(int64_t offset, std::span<const uint8_t> input) {
    if (!allowed(offset, input.size())) {
        return;
    }
    if (int error = memory_->write(entryPointer_ + static_cast<uint64_t>(offset), input); error != 0) {
        printLine("Error! " + std::to_string(error));
    }
}

uint8_t EmulatorMemory::readMemoryByte(int64_t address) {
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
    for (; written < limit && written <= value.size(); ++written) {
        uint8_t byte = written < value.size() ? static_cast<uint8_t>(value[written]) : 0;
        writeMemoryByte(address + static_cast<int64_t>(written), byte);
    }
    for (; written < limit; ++written) {
        writeMemoryByte(address + static_cast<int64_t>(written), 0);
    }
}

void EmulatorMemory::writeMemory(int64_t address, std::span<const uint8_t> value) {
    for (size_t i = 0; i < value.size(); ++i) {
        writeMemoryByte(address + static_cast<int64_t>(i), value[i]);
    }
}

} // namespace wisp
