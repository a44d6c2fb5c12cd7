#include "platform/NarrowPaths.h"

namespace wisp {

namespace {

// Linux programs take the UTF-8 bytes as they are.
class Utf8Paths : public NarrowPaths {
public:
    std::optional<std::string> narrow(const std::string& path) const override { return path; }
    std::optional<std::string> shortName(const std::string&) const override { return std::nullopt; }
};

} // namespace

const NarrowPaths& systemNarrowPaths() {
    static const Utf8Paths paths;
    return paths;
}

} // namespace wisp
