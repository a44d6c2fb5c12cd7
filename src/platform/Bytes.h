#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp {

// Raised when a byte format is cut short or malformed.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Little-endian reader over bytes held in memory. Every read checks the length first.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    uint8_t u8() {
        need(1);
        return data_[pos_++];
    }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    uint16_t u16() {
        need(2);
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        need(4);
        uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                     (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                     (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    std::span<const uint8_t> bytes(size_t n) {
        need(n);
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    void skip(size_t n) { bytes(n); }

private:
    void need(size_t n) const {
        if (n > remaining()) {
            throw FormatError("Unexpected end of file");
        }
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Little-endian writer into a growing buffer.
class ByteWriter {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    const std::vector<uint8_t>& data() const { return out_; }
    std::vector<uint8_t>& data() { return out_; }

private:
    std::vector<uint8_t> out_;
};

// What readFile does with a file longer than its limit.
enum class Overflow {
    TRUNCATE, // read the first `maxBytes` bytes; a format that ends there needs no more
    REFUSE,   // throw FileTooLarge
};

// Raised by readFile for a file longer than the caller allows.
class FileTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one way the program reads a file. The file is opened without blocking (a FIFO or a
// device never freezes the program), must be a regular file (after following links), and
// at most `maxBytes` bytes of it are read, so a huge or endless file costs no more memory
// than its format can use. Throws std::runtime_error with the system's reason, or
// FileTooLarge for a file longer than `maxBytes` when `overflow` is Refuse.
std::vector<uint8_t> readFile(const std::filesystem::path& path, size_t maxBytes,
                              Overflow overflow = Overflow::REFUSE);
std::string readTextFile(const std::filesystem::path& path, size_t maxBytes,
                         Overflow overflow = Overflow::REFUSE);

// Writes `data` in place of `path` so that the file always holds either its old or its new
// content: the data goes to a file of this process's own in the same folder, is flushed to
// disk, renamed over the file and the folder is flushed too. A symbolic link is followed and
// its target replaced, so the link stays; the file keeps its permission bits, and its owner
// and group where this program may set them. Where the folder does not let us create the
// temporary file but the file itself is writable (a game folder where only the files are
// writable), the file is rewritten in place instead, once the whole of `data` is ready.
// Throws std::runtime_error on failure; the original file is then untouched (bar a failed
// rewrite in place) and no temporary file is left.
void writeFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> data);
void writeFileAtomic(const std::filesystem::path& path, std::string_view text);

// The file a chain of symbolic links at `path` ends in (the path itself when it is no link).
// Relative link targets count from the link's folder. Gives up after 40 links (a loop) and
// returns the last path reached.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Moves `path` to a name of its own beside it: `path` + `suffix`, or when that is taken
// `path` + ".2" + `suffix`, ".3", and so on. Never replaces an existing file. Returns the
// new name; throws std::runtime_error when the file cannot be moved.
std::filesystem::path moveAsideToFreeName(const std::filesystem::path& path, std::string_view suffix);

// When the file was last modified, in milliseconds since 1970-01-01 UTC; 0 when that cannot
// be learnt. (The C++ library of MinGW reads whole seconds only, so Windows asks the system.)
int64_t fileModifiedMillis(const std::filesystem::path& path);

} // namespace wisp
