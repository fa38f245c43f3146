#include "smallblockpool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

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
// Blocks a thread takes from or gives back to its pool at once; it keeps at
// most twice as many of a class.
constexpr std::size_t runLength = 32;

// A released block holds the link to the next released one.
struct FreeBlock
{
    FreeBlock *next;
};

// The link of a released block, which stays poisoned.
FreeBlock *nextOf(FreeBlock *block)
{
    UNPOISON(block, sizeof(FreeBlock));
    FreeBlock *next = block->next;
    POISON(block, sizeof(FreeBlock));
    return next;
}

void setNext(FreeBlock *block, FreeBlock *next)
{
    UNPOISON(block, sizeof(FreeBlock));
    block->next = next;
    POISON(block, sizeof(FreeBlock));
}

// The header of a slab; its blocks follow it.
struct Slab
{
    Slab *next;
    alignas(SmallBlockPool::alignment) char blocks[1];
};

// Returns the size class of a request of 1..largestPooled bytes.
std::size_t classOf(std::size_t bytes)
{
    return (bytes - 1) / SmallBlockPool::alignment;
}

std::size_t blockSizeOf(std::size_t c)
{
    return (c + 1) * SmallBlockPool::alignment;
}

// The pools alive, by serial: a thread hands its blocks back only to a pool
// that still lives.
std::mutex livePoolsLock;
std::unordered_map<unsigned long long, SmallBlockPool *> &livePools()
{
    static auto *pools = new std::unordered_map<unsigned long long, SmallBlockPool *>;
    return *pools;
}
std::atomic<unsigned long long> lastSerial{0};

} // namespace

struct SmallBlockPool::SizeClass
{
    std::mutex lock;
    FreeBlock *released = nullptr;
    // The part of the slab being cut not yet handed out.
    char *unused = nullptr;
    char *end = nullptr;
    // Every slab of the class, in the order they were made.
    Slab *firstSlab = nullptr;
    Slab *lastSlab = nullptr;
    // Once every block came back: the next of the slabs to cut again.
    Slab *nextToCut = nullptr;
    // Blocks handed to threads and not given back: in use, or kept by a
    // thread. At 0 every block cut is in `released`.
    std::size_t out = 0;
};

// Trivially destructible, so that it can still be asked after the thread's
// end has handed its blocks back (the main thread ends before the program's
// static objects release theirs).
struct SmallBlockPool::ThreadCache
{
    struct List
    {
        FreeBlock *first = nullptr;
        std::size_t count = 0;
    };
    SmallBlockPool *pool = nullptr;
    unsigned long long serial = 0;
    bool ended = false;
    List lists[classCount];
};

SmallBlockPool::SmallBlockPool()
    : _classes(new SizeClass[classCount])
    , _serial(++lastSerial)
{
    const std::lock_guard<std::mutex> guard(livePoolsLock);
    livePools().emplace(_serial, this);
}

SmallBlockPool::~SmallBlockPool()
{
    {
        const std::lock_guard<std::mutex> guard(livePoolsLock);
        livePools().erase(_serial);
    }
    for (std::size_t c = 0; c < classCount; ++c) {
        for (Slab *slab = _classes[c].firstSlab; slab;) {
            Slab *next = slab->next;
            UNPOISON(slab, slabBytes);
            ::operator delete(slab);
            slab = next;
        }
    }
}

SmallBlockPool &SmallBlockPool::shared()
{
    // Never destroyed: values and nodes may be released during exit.
    static SmallBlockPool *const pool = new SmallBlockPool;
    return *pool;
}

SmallBlockPool::ThreadCache *SmallBlockPool::cacheOfThisThread()
{
    thread_local ThreadCache cache;
    if (cache.ended)
        return nullptr;
    struct HandBackAtEnd
    {
        ~HandBackAtEnd()
        {
            handBack(cache);
            cache.ended = true;
        }
    };
    thread_local HandBackAtEnd handBackAtEnd;
    (void)handBackAtEnd;
    if (cache.pool != this || cache.serial != _serial) {
        handBack(cache);
        cache.pool = this;
        cache.serial = _serial;
    }
    return &cache;
}

void SmallBlockPool::handBack(ThreadCache &cache)
{
    if (!cache.pool)
        return;
    const std::lock_guard<std::mutex> guard(livePoolsLock);
    const auto live = livePools().find(cache.serial);
    for (std::size_t c = 0; c < classCount; ++c) {
        if (live != livePools().end() && live->second == cache.pool && cache.lists[c].count > 0)
            cache.pool->giveRun(c, cache, cache.lists[c].count);
        cache.lists[c] = ThreadCache::List();
    }
    cache.pool = nullptr;
    cache.serial = 0;
}

void SmallBlockPool::takeRun(std::size_t c, ThreadCache &cache, std::size_t count)
{
    const std::size_t blockSize = blockSizeOf(c);
    SizeClass &sizeClass = _classes[c];
    ThreadCache::List &list = cache.lists[c];
    const std::lock_guard<std::mutex> guard(sizeClass.lock);
    sizeClass.out += count - list.count;
    for (; list.count < count && sizeClass.released; ++list.count) {
        FreeBlock *block = sizeClass.released;
        sizeClass.released = nextOf(block);
        setNext(block, list.first);
        list.first = block;
    }
    while (list.count < count) {
        if (std::size_t(sizeClass.end - sizeClass.unused) < blockSize)
            startSlab(sizeClass);
        // Linked in address order, so that they are handed out in it.
        const std::size_t cut = std::min(count - list.count, std::size_t(sizeClass.end - sizeClass.unused) / blockSize);
        auto *first = reinterpret_cast<FreeBlock *>(sizeClass.unused);
        for (std::size_t i = 0; i + 1 < cut; ++i)
            setNext(reinterpret_cast<FreeBlock *>(sizeClass.unused + i * blockSize),
                    reinterpret_cast<FreeBlock *>(sizeClass.unused + (i + 1) * blockSize));
        setNext(reinterpret_cast<FreeBlock *>(sizeClass.unused + (cut - 1) * blockSize), list.first);
        list.first = first;
        list.count += cut;
        sizeClass.unused += cut * blockSize;
    }
}

void SmallBlockPool::startSlab(SizeClass &sizeClass)
{
    Slab *slab = sizeClass.nextToCut;
    if (slab) {
        sizeClass.nextToCut = slab->next;
    } else {
        slab = static_cast<Slab *>(::operator new(slabBytes));
        slab->next = nullptr;
        (sizeClass.lastSlab ? sizeClass.lastSlab->next : sizeClass.firstSlab) = slab;
        sizeClass.lastSlab = slab;
    }
    sizeClass.unused = slab->blocks;
    sizeClass.end = reinterpret_cast<char *>(slab) + slabBytes;
    POISON(sizeClass.unused, std::size_t(sizeClass.end - sizeClass.unused));
}

void SmallBlockPool::giveRun(std::size_t c, ThreadCache &cache, std::size_t count)
{
    ThreadCache::List &list = cache.lists[c];
    FreeBlock *first = list.first;
    FreeBlock *last = first;
    for (std::size_t i = 1; i < count; ++i)
        last = nextOf(last);
    list.first = nextOf(last);
    list.count -= count;
    SizeClass &sizeClass = _classes[c];
    const std::lock_guard<std::mutex> guard(sizeClass.lock);
    sizeClass.out -= count;
    if (sizeClass.out > 0) {
        setNext(last, sizeClass.released);
        sizeClass.released = first;
        return;
    }
    // Every block cut is released now: forget them, and cut the slabs again
    // from the first.
    sizeClass.released = nullptr;
    sizeClass.nextToCut = sizeClass.firstSlab;
    sizeClass.unused = sizeClass.end = nullptr;
}

void SmallBlockPool::settle()
{
    if (ThreadCache *cache = cacheOfThisThread())
        handBack(*cache);
}

void *SmallBlockPool::allocate(std::size_t bytes)
{
    if (bytes > largestPooled)
        return ::operator new(bytes);
    if (bytes == 0)
        bytes = 1;
    const std::size_t c = classOf(bytes);
    ThreadCache *cache = cacheOfThisThread();
    if (!cache) {
        ThreadCache alone;
        takeRun(c, alone, 1);
        FreeBlock *block = alone.lists[c].first;
        UNPOISON(block, blockSizeOf(c));
        return block;
    }
    ThreadCache::List &list = cache->lists[c];
    if (!list.first)
        takeRun(c, *cache, runLength);
    FreeBlock *block = list.first;
    list.first = nextOf(block);
    --list.count;
    UNPOISON(block, blockSizeOf(c));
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
    auto *freed = static_cast<FreeBlock *>(block);
    POISON(freed, blockSizeOf(c));
    ThreadCache *cache = cacheOfThisThread();
    if (!cache) {
        ThreadCache alone;
        setNext(freed, nullptr);
        alone.lists[c] = {freed, 1};
        giveRun(c, alone, 1);
        return;
    }
    ThreadCache::List &list = cache->lists[c];
    setNext(freed, list.first);
    list.first = freed;
    if (++list.count > 2 * runLength)
        giveRun(c, *cache, runLength);
}
