// A pool of small memory blocks for objects a store holds by the hundred
// thousand: its tree nodes and its values. The system allocator adds a
// header to every block and rounds it up to 16 bytes, which for a 16-byte
// value doubles its cost; here a block costs its size rounded up to 8 bytes.
//
// Blocks are cut from slabs, one run of slabs per size class (8, 16, ...
// `largestPooled` bytes); a released block goes to its class's free list
// and serves the next request of that class. Larger requests go to the
// system allocator. Slabs go back to the system only when the pool is
// destroyed; the shared pool never is, so its blocks stay valid up to the
// very end of the program.
//
// Once every block of a class is back in the pool (none in use, none kept by
// a thread), the class cuts its slabs again from the start instead of handing
// out its released blocks in the order they came back: the blocks of a store
// built after another was freed lie side by side again, as the first one's
// did, instead of scattered over every slab the class has.
//
// Thread-safe: every size class has a lock of its own. Each thread keeps a
// few released blocks of each class of the pool it used last and takes and
// gives back blocks in runs, so that most requests take no lock; a thread
// hands its blocks back when it ends or turns to another pool. Under
// AddressSanitizer a block is poisoned from its release until it is handed
// out again, so a use after release is still reported.
#pragma once

#include <cstddef>
#include <memory>

class SmallBlockPool
{
public:
    // Requests up to this size are pooled.
    static constexpr std::size_t largestPooled = 128;
    // Every block is aligned at least this much.
    static constexpr std::size_t alignment = 8;

    SmallBlockPool();
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool &) = delete;
    SmallBlockPool &operator=(const SmallBlockPool &) = delete;

    // Returns the pool the stores allocate from.
    static SmallBlockPool &shared();

    // Returns a block of at least `bytes` bytes; throws std::bad_alloc.
    void *allocate(std::size_t bytes);
    // Takes back a block from `allocate(bytes)` with the same `bytes`;
    // ignores null.
    void release(void *block, std::size_t bytes);
    // Gives the released blocks the calling thread keeps back to the pool.
    // Worth calling after releasing a whole store, so that the classes it
    // emptied can be cut again from the start.
    void settle();

private:
    struct SizeClass;
    struct ThreadCache;
    // Moves blocks of class `c` from the pool to `cache` until it holds
    // `count`, cutting new ones when none are released.
    void takeRun(std::size_t c, ThreadCache &cache, std::size_t count);
    // Makes the next slab to cut the current one of `sizeClass`: one to be
    // cut again, else a new one. REQUIRES: the class's lock is held.
    static void startSlab(SizeClass &sizeClass);
    // Moves the first `count` blocks of class `c` of `cache` to the pool.
    void giveRun(std::size_t c, ThreadCache &cache, std::size_t count);
    // Returns the calling thread's cache, holding blocks of this pool from
    // now on; null once the thread's end has handed its blocks back.
    ThreadCache *cacheOfThisThread();
    // Gives every block of `cache` back to its pool, if that still lives,
    // and empties it.
    static void handBack(ThreadCache &cache);

    std::unique_ptr<SizeClass[]> _classes;
    // Tells this pool from one made later at the same address.
    const unsigned long long _serial;
};
