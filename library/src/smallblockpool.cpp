#include "smallblockpool.h"

#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUODEX_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUODEX_POOL_ASAN 1
#endif

#ifdef QUODEX_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr std::size_t classCount = SmallBlockPool::largestPooled / SmallBlockPool::alignment;
// Big enough that a slab's own header from the system allocator is noise,
// small enough that a class used once wastes little.
constexpr std::size_t slabBytes = 64 * 1024;

// A released block holds the link to the next released one.
struct FreeBlock
{
    FreeBlock *next;
};

// The header of a slab; its blocks follow it.
struct Slab
{
    Slab *previous;
    alignas(SmallBlockPool::alignment) char blocks[1];
};

// Returns the size class of a request of 1..largestPooled bytes.
std::size_t classOf(std::size_t bytes)
{
    return (bytes - 1) / SmallBlockPool::alignment;
}

} // namespace

struct SmallBlockPool::SizeClass
{
    std::mutex lock;
    FreeBlock *released = nullptr;
    // The part of the newest slab not yet handed out.
    char *unused = nullptr;
    char *end = nullptr;
    Slab *slabs = nullptr;
};

SmallBlockPool::SmallBlockPool()
    : _classes(new SizeClass[classCount])
{
}

SmallBlockPool::~SmallBlockPool()
{
    for (std::size_t c = 0; c < classCount; ++c) {
        for (Slab *slab = _classes[c].slabs; slab;) {
            Slab *previous = slab->previous;
            UNPOISON(slab, slabBytes);
            ::operator delete(slab);
            slab = previous;
        }
    }
}

SmallBlockPool &SmallBlockPool::shared()
{
    // Never destroyed: values and nodes may be released during exit.
    static SmallBlockPool *const pool = new SmallBlockPool;
    return *pool;
}

void *SmallBlockPool::allocate(std::size_t bytes)
{
    if (bytes > largestPooled)
        return ::operator new(bytes);
    if (bytes == 0)
        bytes = 1;
    const std::size_t c = classOf(bytes);
    const std::size_t blockSize = (c + 1) * alignment;
    SizeClass &sizeClass = _classes[c];
    std::lock_guard<std::mutex> guard(sizeClass.lock);
    if (FreeBlock *block = sizeClass.released) {
        UNPOISON(block, blockSize);
        sizeClass.released = block->next;
        return block;
    }
    if (std::size_t(sizeClass.end - sizeClass.unused) < blockSize) {
        auto *slab = static_cast<Slab *>(::operator new(slabBytes));
        slab->previous = sizeClass.slabs;
        sizeClass.slabs = slab;
        sizeClass.unused = slab->blocks;
        sizeClass.end = reinterpret_cast<char *>(slab) + slabBytes;
        POISON(sizeClass.unused, std::size_t(sizeClass.end - sizeClass.unused));
    }
    char *block = sizeClass.unused;
    sizeClass.unused += blockSize;
    UNPOISON(block, blockSize);
    return block;
}

void SmallBlockPool::release(void *block, std::size_t bytes)
{
    if (!block)
        return;
    if (bytes > largestPooled) {
        ::operator delete(block);
        return;
    }
    if (bytes == 0)
        bytes = 1;
    const std::size_t c = classOf(bytes);
    SizeClass &sizeClass = _classes[c];
    std::lock_guard<std::mutex> guard(sizeClass.lock);
    auto *freed = static_cast<FreeBlock *>(block);
    freed->next = sizeClass.released;
    sizeClass.released = freed;
    POISON(freed, (c + 1) * alignment);
}
