/*
 * Reaches into another process's address space: lists its regions, reads and writes bytes, and
 * describes a single region for diagnostics. Everything goes through process_, the handle copied
 * by the constructor; when that copy failed, listing answers empty and non-empty reads and writes
 * return the stored error. The listing is a resumable walk whose position and partial result live
 * in the object between calls, so a single call may cover only a stretch of the address space.
 * Transfers return 0 or a Windows error code, and readMany() falls back on read() wherever a
 * merged read does not work out.
 */
#include "platform/win32/Win32ProcessMemory.h"

#include "platform/Log.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace wisp {

namespace {

// The base protection without the modifier bits.
DWORD baseProtection(DWORD protect) {
    // The PAGE_* access values sit in the low byte and the modifiers above it: 0x204 (PAGE_NOCACHE
    // with PAGE_READWRITE) gives 0x04.
    return protect & 0xFF;
}

const char* stateName(DWORD state) {
    switch (state) {
    case MEM_COMMIT:
        return "committed";
    case MEM_RESERVE:
        return "reserved";
    case MEM_FREE:
        return "free";
    default:
        return "of unknown state";
    }
}

const char* typeName(DWORD type) {
    switch (type) {
    case MEM_PRIVATE:
        return "private";
    case MEM_MAPPED:
        return "mapped";
    case MEM_IMAGE:
        return "image";
    default:
        return "of no type";
    }
}

} // namespace

// Guard pages count as unreadable whatever their base protection, because touching one raises a
// guard fault instead of giving data: 0x104 is refused although 0x04 alone is accepted.
// PAGE_EXECUTE without a read right falls to the default and is refused too.
bool protectionReadable(DWORD protect) {
    if ((protect & PAGE_GUARD) != 0) {
        return false;
    }
    switch (baseProtection(protect)) {
    case PAGE_READONLY:
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
        return true;
    default:
        return false;
    }
}

// Copy-on-write pages count as writable, since a write to one succeeds by giving the process its
// own private copy.
bool protectionWritable(DWORD protect) {
    if ((protect & PAGE_GUARD) != 0) {
        return false;
    }
    switch (baseProtection(protect)) {
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
        return true;
    default:
        return false;
    }
}

Win32ProcessMemory::Win32ProcessMemory(HANDLE process) {
    HANDLE copy = nullptr;
    if (process == nullptr || !DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0,
                                               FALSE, DUPLICATE_SAME_ACCESS)) {
        // GetLastError() means something only when DuplicateHandle ran and failed, so a null
        // handle gets a code of its own.
        openError_ = process == nullptr ? ERROR_INVALID_HANDLE : GetLastError();
        lastError_ = openError_;
        writeLog("DOSBox's memory cannot be reached: error " + std::to_string(openError_));
        listingLogged_ = true;
        readLogged_ = true;
        return;
    }
    process_.reset(copy);
}

std::vector<MemoryRegion> Win32ProcessMemory::regions() {
    if (!process_) {
        return {};
    }
    const auto started = std::chrono::steady_clock::now();
    for (bool stepped = false;; stepped = true) {
        // At least one query is made per call, so even a zero budget moves the walk forward. The
        // budget is also ignored while walking_ is empty, so a walk still crossing free space does
        // not hand back an empty list that looks like a failed listing.
        if (listingBudget_ && stepped && !walking_.empty() &&
            std::chrono::steady_clock::now() - started >= *listingBudget_) {
            // On with the walk next time.
            return walked_ ? *walked_ : walking_;
        }
        MEMORY_BASIC_INFORMATION info{};
        bool ended =
            VirtualQueryEx(process_.get(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(walkAt_)), &info,
                           sizeof info) != sizeof info;
        if (ended) {
            // The end of the address space answers ERROR_INVALID_PARAMETER; a failure before
            // any region is a listing that failed.
            DWORD error = GetLastError();
            // Both tests are needed: free regions advance walkAt_ without adding to walking_, so
            // an empty list alone does not prove that the first query failed. A failure further on
            // simply closes the walk with what it has gathered.
            if (walking_.empty() && walkAt_ == 0) {
                lastError_ = error != 0 ? error : ERROR_ACCESS_DENIED;
                if (!listingLogged_) {
                    listingLogged_ = true;
                    writeLog("DOSBox's memory cannot be listed: error " + std::to_string(lastError_));
                }
            }
        } else {
            uint64_t base = reinterpret_cast<uintptr_t>(info.BaseAddress);
            uint64_t size = info.RegionSize;
            // A region that does not move the walk forward ends it; this covers a zero size and a
            // sum that wraps past 64 bits, either of which could otherwise loop forever.
            ended = size == 0 || base + size <= walkAt_;
            if (!ended) {
                // Free space is left out, so neighbouring entries may have gaps between them.
                // Reserved regions stay in the list, but as neither readable nor writable, since
                // Protect has meaning only for committed pages.
                if (info.State != MEM_FREE) {
                    MemoryRegion region;
                    region.base = base;
                    region.size = size;
                    bool committed = info.State == MEM_COMMIT;
                    region.readable = committed && protectionReadable(info.Protect);
                    region.writable = committed && protectionWritable(info.Protect);
                    region.allocationProtect = static_cast<int32_t>(info.AllocationProtect);
                    walking_.push_back(region);
                }
                // The next query starts right behind this region: base 0x10000 with size 0x2000
                // continues at 0x12000.
                walkAt_ = base + size;
            }
        }
        if (ended) {
            // Publishing the finished walk and resetting both walking_ and walkAt_ belong
            // together: the next call then starts afresh from address 0, while walked_ keeps
            // answering for calls that run out of budget.
            walked_ = std::move(walking_);
            walking_.clear();
            walkAt_ = 0;
            return *walked_;
        }
    }
}

std::string Win32ProcessMemory::describeRegion(uint64_t address) {
    if (!process_) {
        return {};
    }
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQueryEx(process_.get(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), &info,
                       sizeof info) != sizeof info) {
        return "VirtualQueryEx failed: error " + std::to_string(GetLastError());
    }
    const uint64_t base = reinterpret_cast<uintptr_t>(info.BaseAddress);
    const uint64_t allocation = reinterpret_cast<uintptr_t>(info.AllocationBase);
    char text[240];
    // For a free region Windows leaves the allocation, protection and type fields undefined, so
    // only base and size are printed.
    if (info.State == MEM_FREE) {
        std::snprintf(text, sizeof text, "region 0x%" PRIx64 " size 0x%" PRIx64 " free", base,
                      static_cast<uint64_t>(info.RegionSize));
        return text;
    }
    // The offset counts from the start of the allocation, not of the region: address 0x401234 in
    // an allocation at 0x400000 prints +0x1234.
    std::snprintf(text, sizeof text,
                  "region 0x%" PRIx64 " size 0x%" PRIx64 " %s %s protect 0x%lx; allocation 0x%" PRIx64
                  " protect 0x%lx, the address at +0x%" PRIx64,
                  base, static_cast<uint64_t>(info.RegionSize), stateName(info.State), typeName(info.Type),
                  static_cast<unsigned long>(info.Protect), allocation,
                  static_cast<unsigned long>(info.AllocationProtect), address - allocation);
    return text;
}

int Win32ProcessMemory::read(uint64_t address, std::span<uint8_t> out) {
    if (out.empty()) {
        return 0;
    }
    if (!process_) {
        return static_cast<int>(openError_ != 0 ? openError_ : ERROR_INVALID_HANDLE);
    }
    SIZE_T done = 0;
    if (!ReadProcessMemory(process_.get(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                           out.data(), out.size(), &done)) {
        DWORD error = GetLastError();
        if (!readLogged_) {
            readLogged_ = true;
            writeLog("DOSBox's memory cannot be read: error " + std::to_string(error));
        }
        return static_cast<int>(error);
    }
    return done == out.size() ? 0 : ERROR_PARTIAL_COPY;
}

// Sorts indices rather than the pieces, then grows one group at a time and reads it. Pieces are
// therefore filled in address order, and on an error those at higher addresses may be left
// untouched.
int Win32ProcessMemory::readMany(std::span<const ReadPiece> pieces) {
    // Pieces at most this far apart share a span, up to this size.
    constexpr uint64_t gap = 16 * 1024;
    constexpr uint64_t maxSpan = 256 * 1024;
    if (pieces.size() < 2 || !process_) {
        return ProcessMemory::readMany(pieces);
    }
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return pieces[a].address < pieces[b].address; });
    for (size_t first = 0; first < order.size();) {
        const uint64_t start = pieces[order[first]].address;
        uint64_t end = start + pieces[order[first]].size;
        size_t last = first + 1;
        for (; last < order.size(); ++last) {
            const ReadPiece& next = pieces[order[last]];
            // The maximum keeps the end from moving back when a piece lies inside an earlier,
            // longer one.
            const uint64_t nextEnd = std::max(end, next.address + next.size);
            // With pieces at 0x1000 (0x100 bytes) and 0x3000 (0x10 bytes), the second starts
            // before 0x1100 + 0x4000 and joins, giving a span of 0x2010 bytes. A third at 0x8000
            // lies beyond 0x3010 + 0x4000 and opens the next group.
            if (next.address > end + gap || nextEnd - start > maxSpan) {
                break;
            }
            end = nextEnd;
        }
        bool whole = false;
        // A lone piece goes straight to read(), which spares the copy through span_ and lets it
        // exceed maxSpan.
        if (last - first > 1) {
            span_.resize(end - start);
            SIZE_T done = 0;
            // The gaps may cross unreadable pages although every piece is readable, so a failure
            // here is neither logged nor returned; read() below decides for each piece.
            whole =
                ReadProcessMemory(process_.get(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(start)),
                                  span_.data(), span_.size(), &done) &&
                done == span_.size();
        }
        for (size_t i = first; i < last; ++i) {
            const ReadPiece& piece = pieces[order[i]];
            if (whole) {
                std::memcpy(piece.out, span_.data() + (piece.address - start), piece.size);
            } else if (int error = read(piece.address, {piece.out, piece.size}); error != 0) {
                return error;
            }
        }
        first = last;
    }
    return 0;
}

int Win32ProcessMemory::write(uint64_t address, std::span<const uint8_t> in) {
    if (in.empty()) {
        return 0;
    }
    if (!process_) {
        return static_cast<int>(openError_ != 0 ? openError_ : ERROR_INVALID_HANDLE);
    }
    SIZE_T done = 0;
    if (!WriteProcessMemory(process_.get(), reinterpret_cast<LPVOID>(static_cast<uintptr_t>(address)),
                            in.data(), in.size(), &done)) {
        return static_cast<int>(GetLastError());
    }
    return done == in.size() ? 0 : ERROR_PARTIAL_COPY;
}

} // namespace wisp
