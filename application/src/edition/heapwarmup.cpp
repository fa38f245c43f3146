#include "edition/heapwarmup.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUODEX_WARMUP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUODEX_WARMUP_ASAN 1
#endif

#if defined(__GLIBC__) && !defined(QUODEX_WARMUP_ASAN)
#define QUODEX_WARMUP_SUPPORTED 1
#endif

namespace {

// Below the size from which the C library maps a block of its own, so that
// every block comes from the heap, which is what is to be warmed.
constexpr std::size_t blockBytes = 32 * 1024;
// Blocks touched between two looks at whether the waiting is over: about a
// millisecond of page faults.
constexpr std::size_t blocksPerStep = 32;
constexpr std::chrono::milliseconds pauseWhenWarm{2};

std::size_t pageBytes()
{
    static const std::size_t bytes = std::size_t(::sysconf(_SC_PAGESIZE));
    return bytes;
}

// Reads the system file `path` whole into `text`, NUL-terminated; false
// when it cannot be read.
bool readSmallFile(const char *path, char (&text)[128])
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    return true;
}

} // namespace

HeapWarmup::~HeapWarmup()
{
    release();
}

HeapWarmup::HeapWarmup(HeapWarmup &&other) noexcept
    : _keeper(std::exchange(other._keeper, nullptr))
    , _bytes(std::exchange(other._bytes, 0))
{
}

HeapWarmup &HeapWarmup::operator=(HeapWarmup &&other) noexcept
{
    if (this != &other) {
        release();
        _keeper = std::exchange(other._keeper, nullptr);
        _bytes = std::exchange(other._bytes, 0);
    }
    return *this;
}

bool HeapWarmup::isSupported()
{
#ifdef QUODEX_WARMUP_SUPPORTED
    return true;
#else
    return false;
#endif
}

void HeapWarmup::release()
{
    std::free(_keeper);
    _keeper = nullptr;
    _bytes = 0;
}

void HeapWarmup::warmWhile(const std::function<bool(std::chrono::milliseconds)> &stillWaiting,
                           const std::function<std::size_t()> &wanted)
{
    if (!isSupported()) {
        while (stillWaiting(pauseWhenWarm)) {
        }
        return;
    }
    std::vector<void *> blocks;
    // Returns false iff the heap has no more to give.
    const auto warmOneStep = [&] {
        for (std::size_t i = 0; i < blocksPerStep; ++i) {
            auto *block = static_cast<volatile char *>(std::malloc(blockBytes));
            if (!block)
                return false;
            for (std::size_t offset = 0; offset < blockBytes; offset += pageBytes())
                block[offset] = 0;
            try {
                blocks.push_back(const_cast<char *>(block));
            } catch (const std::bad_alloc &) {
                std::free(const_cast<char *>(block));
                return false;
            }
            _bytes += blockBytes;
        }
        return true;
    };
    bool heapGives = true;
    for (;;) {
        const bool warmEnough = !heapGives || _bytes >= wanted();
        if (!stillWaiting(warmEnough ? pauseWhenWarm : std::chrono::milliseconds(0)))
            break;
        if (!warmEnough)
            heapGives = warmOneStep();
    }
    if (blocks.empty())
        return;
    // The newest block lies highest: kept, it holds the others' memory in
    // the heap once they are free, where an older keeper would not.
    std::free(_keeper);
    _keeper = blocks.back();
    blocks.pop_back();
    for (void *block : blocks)
        std::free(block);
}

std::size_t HeapWarmup::eighthOfResident()
{
    char text[128];
    if (!readSmallFile("/proc/self/statm", text))
        return 0;
    // The second number is the resident set, in pages.
    char *end = nullptr;
    std::strtoull(text, &end, 10);
    const unsigned long long residentPages = std::strtoull(end, nullptr, 10);
    return std::size_t(residentPages) * pageBytes() / 8;
}

bool HeapWarmup::machineHasCoreToSpare()
{
    char text[128];
    if (!readSmallFile("/proc/loadavg", text))
        return false;
    // "0.52 0.58 0.59 3/467 12345": the fourth field counts the threads
    // ready to run right now, the asking one among them.
    const char *slash = std::strchr(text, '/');
    if (!slash)
        return false;
    const char *running = slash;
    while (running > text && running[-1] >= '0' && running[-1] <= '9')
        --running;
    if (running == slash)
        return false;
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 && std::strtol(running, nullptr, 10) <= cores;
}
