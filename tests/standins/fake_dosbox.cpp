// Stands in for DOSBox in tests: takes DOSBox's command line, tells the test what it was given,
// holds an emulated machine's memory where the program looks for it, and ends when told to.
//
// Environment (all optional):
//   FAKE_DOSBOX_RECORD      where to write the record (default "fake_dosbox_args.txt" in the
//                           working folder). Written once, complete, by rename.
//   FAKE_DOSBOX_EXIT_FILE   the file whose appearance ends the program (default
//                           "fake_dosbox_exit" in the working folder). Its content, a decimal
//                           number, is the exit status (0 when empty); the file is removed.
//   FAKE_DOSBOX_LAYOUT      "exact" (default): the memory is one read-write mapping of exactly
//                           0x1001000 bytes with emulated address 0 at byte 32. "merged": as
//                           Debian's DOSBox 0.74 shows it, emulated address 0 at byte 16 of a
//                           0x1001000-byte block that shares its mapping with a neighbour.
//   FAKE_DOSBOX_ALLOC_DELAY_MS  wait this long before allocating the memory.
//   FAKE_DOSBOX_TIMEOUT_MS  give up after this long (default 120000) with exit status 124.
//   FAKE_DOSBOX_SAY         a line to print on standard output and on standard error.
//   FAKE_DOSBOX_VERSION     what "--version" prints, as it is (default: a line naming this
//                           stand-in, which is neither emulator).
//   FAKE_DOSBOX_VERSION_DELAY_MS  wait this long before answering "--version" (Staging for
//                           Windows takes about 3.5 s under Wine).
//
// Record lines, in this order:
//   pid <pid> / cwd <folder> / stdin <what descriptor 0 leads to, or "closed"> / argc <n>
//   arg <argument>                     one per argument, argv[0] first, as received
//   conf <path> <size>                 for each "-conf <path>" (or "conf <path> missing"),
//   confline <line>                    followed by the file's lines
//   mapper <path> <size>               the mapperfile named in a -conf file (or "... missing")
//   memory 0x<address>                 where emulated address 0 lies in this process
//   region 0x<start> 0x<end>           the mapping that holds it
//   signature 0x<emulated address> <text>
//
// SIGTERM ends it with the default action.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t memorySize = 0x1001000;
constexpr size_t bytesBeforeEmulated = 32;
constexpr size_t mergedBytesBeforeEmulated = 16;
constexpr size_t mergedNeighbour = 0x10000;
// The emulated BIOS's release date, where a PC's BIOS keeps it.
constexpr uint32_t biosDateAddress = 0xFFFF5;
constexpr char biosDate[] = "01/01/92";

std::string env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : fallback;
}

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') {
        return fallback;
    }
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return *end == '\0' ? n : fallback;
}

std::string hex(uintptr_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
    return buf;
}

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string trim(std::string s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) {
        return {};
    }
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

struct Memory {
    uint8_t* emulated = nullptr;
    uintptr_t regionStart = 0;
    uintptr_t regionEnd = 0;
};

Memory allocate(bool merged) {
    Memory m;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (merged) {
        // One mapping holding a neighbour and then the block, as the kernel shows a block
        // that it merged with the mapping before it.
        size_t total = mergedNeighbour + memorySize;
        void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            std::perror("fake_dosbox: mmap");
            std::exit(70);
        }
        m.regionStart = reinterpret_cast<uintptr_t>(p);
        m.regionEnd = m.regionStart + total;
        m.emulated = static_cast<uint8_t*>(p) + mergedNeighbour + mergedBytesBeforeEmulated;
        return m;
    }
    // Inaccessible pages on both sides keep the kernel from merging the block with a
    // neighbouring read-write mapping, so it shows as a region of its own.
    size_t total = memorySize + 2 * page;
    void* p = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("fake_dosbox: mmap");
        std::exit(70);
    }
    uint8_t* region = static_cast<uint8_t*>(p) + page;
    if (mprotect(region, memorySize, PROT_READ | PROT_WRITE) != 0) {
        std::perror("fake_dosbox: mprotect");
        std::exit(70);
    }
    m.regionStart = reinterpret_cast<uintptr_t>(region);
    m.regionEnd = m.regionStart + memorySize;
    m.emulated = region + bytesBeforeEmulated;
    return m;
}

std::string describeStdin() {
    char target[PATH_MAX];
    ssize_t n = readlink("/proc/self/fd/0", target, sizeof target - 1);
    if (n < 0) {
        return "closed";
    }
    return std::string(target, static_cast<size_t>(n));
}

void recordConf(std::ostringstream& rec, const std::string& path) {
    std::string text;
    if (!readWhole(path, text)) {
        rec << "conf " << path << " missing\n";
        return;
    }
    rec << "conf " << path << ' ' << text.size() << '\n';
    std::istringstream lines(text);
    std::string line;
    std::string mapper;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        rec << "confline " << line << '\n';
        std::string t = trim(line);
        if (t.rfind("mapperfile", 0) == 0) {
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                mapper = trim(t.substr(eq + 1));
            }
        }
    }
    if (!mapper.empty()) {
        std::string mapText;
        if (readWhole(mapper, mapText)) {
            rec << "mapper " << mapper << ' ' << mapText.size() << '\n';
        } else {
            rec << "mapper " << mapper << " missing\n";
        }
    }
}

void writeRecord(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "fake_dosbox: cannot write %s\n", temp.c_str());
            std::exit(71);
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::perror("fake_dosbox: rename");
        std::exit(71);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string recordPath = env("FAKE_DOSBOX_RECORD", "fake_dosbox_args.txt");
    const std::string exitPath = env("FAKE_DOSBOX_EXIT_FILE", "fake_dosbox_exit");
    const bool merged = env("FAKE_DOSBOX_LAYOUT", "exact") == "merged";
    const long timeoutMs = envNumber("FAKE_DOSBOX_TIMEOUT_MS", 120000);
    const long allocDelayMs = envNumber("FAKE_DOSBOX_ALLOC_DELAY_MS", 0);

    // Like a real DOSBox, "--version" alone answers at once and starts nothing.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(envNumber("FAKE_DOSBOX_VERSION_DELAY_MS", 0)));
        std::fputs(env("FAKE_DOSBOX_VERSION", "fake_dosbox, a stand-in for DOSBox in tests\n").c_str(),
                   stdout);
        return 0;
    }
    if (const char* say = std::getenv("FAKE_DOSBOX_SAY")) {
        std::printf("%s\n", say);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", say);
    }

    std::ostringstream rec;
    char cwd[PATH_MAX];
    rec << "pid " << getpid() << '\n';
    rec << "cwd " << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
    rec << "stdin " << describeStdin() << '\n';
    rec << "argc " << argc << '\n';
    for (int i = 0; i < argc; ++i) {
        rec << "arg " << argv[i] << '\n';
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-conf") == 0) {
            recordConf(rec, argv[i + 1]);
        }
    }

    const auto started = std::chrono::steady_clock::now();
    if (allocDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(allocDelayMs));
    }
    Memory memory = allocate(merged);
    // The machine's marks as the real DOSBox 0.74 shows them: the BIOS ROM's last bytes (far
    // jump, date, model byte) and the conventional memory size in the BIOS data area.
    static constexpr uint8_t romTail[16] = {0xEA, 0xC0, 0x12, 0x00, 0xF0, '0',  '1',  '/',
                                            '0',  '1',  '/',  '9',  '2',  0x00, 0xFC, 0x55};
    std::memcpy(memory.emulated + 0xFFFF0, romTail, sizeof romTail);
    memory.emulated[0x413] = 640 & 0xFF;
    memory.emulated[0x414] = 640 >> 8;
    rec << "memory " << hex(reinterpret_cast<uintptr_t>(memory.emulated)) << '\n';
    rec << "region " << hex(memory.regionStart) << ' ' << hex(memory.regionEnd) << '\n';
    rec << "signature " << hex(biosDateAddress) << ' ' << biosDate << '\n';
    writeRecord(recordPath, rec.str());

    for (;;) {
        std::string content;
        if (readWhole(exitPath, content)) {
            std::remove(exitPath.c_str());
            content = trim(content);
            char* end = nullptr;
            long code = std::strtol(content.c_str(), &end, 10);
            return (content.empty() || *end != '\0') ? 0 : static_cast<int>(code);
        }
        auto elapsed = std::chrono::steady_clock::now() - started;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() > timeoutMs) {
            std::fprintf(stderr, "fake_dosbox: nobody told me to exit, giving up\n");
            return 124;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}
