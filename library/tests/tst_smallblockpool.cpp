#include "smallblockpool.h"

#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

class tst_SmallBlockPool : public QObject
{
    Q_OBJECT

private slots:
    void blocksHoldTheirBytes_data();
    void blocksHoldTheirBytes();
    void releasedBlockServesItsClassAgain();
    void classesKeepTheirOwnBlocks();
    void threadsNeverShareABlock();
    void endedThreadHandsItsBlocksBack();
    void threadTurningToAnotherPoolHandsBlocksBack();
    void destroyedPoolIsNotHandedBlocks();
    void classBackWholeIsCutAgainInOrder();
    void blockInUseKeepsItsClassFromBeingCutAgain();
    void blocksKeptByAnotherThreadKeepTheirClassFromBeingCutAgain();
};

namespace {

// Fills `bytes` bytes at `block` with a pattern of `seed`.
void fill(void *block, std::size_t bytes, unsigned seed)
{
    auto *out = static_cast<unsigned char *>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(seed * 31 + i);
}

// Returns true iff `block` still holds the pattern of `seed`.
bool holds(const void *block, std::size_t bytes, unsigned seed)
{
    const auto *in = static_cast<const unsigned char *>(block);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (in[i] != static_cast<unsigned char>(seed * 31 + i))
            return false;
    }
    return true;
}

// Returns true iff every block of `some` is in `all`.
bool allAmong(const std::vector<void *> &some, const std::vector<void *> &all)
{
    return std::all_of(some.begin(), some.end(),
                       [&](void *block) { return std::find(all.begin(), all.end(), block) != all.end(); });
}

// Returns `count` blocks of `bytes` from `pool`.
std::vector<void *> take(SmallBlockPool &pool, std::size_t bytes, int count)
{
    std::vector<void *> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(pool.allocate(bytes));
    return blocks;
}

void giveBack(SmallBlockPool &pool, std::size_t bytes, const std::vector<void *> &blocks)
{
    for (void *block : blocks)
        pool.release(block, bytes);
}

} // namespace

void tst_SmallBlockPool::blocksHoldTheirBytes_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("one step") << 8;
    QTest::newRow("just past a step") << 9;
    QTest::newRow("a value") << 16;
    QTest::newRow("a node with a long key") << 57;
    QTest::newRow("largest pooled") << int(SmallBlockPool::largestPooled);
    QTest::newRow("just past pooling") << int(SmallBlockPool::largestPooled) + 1;
    QTest::newRow("large") << 5000;
}

// Enough blocks of one size to fill several slabs, each with its own
// pattern: a block cut too small or handed out twice spoils a neighbour.
void tst_SmallBlockPool::blocksHoldTheirBytes()
{
    QFETCH(int, bytes);
    const std::size_t size = std::size_t(bytes);
    SmallBlockPool pool;
    const unsigned count = 20000;
    std::vector<void *> blocks;
    for (unsigned i = 0; i < count; ++i) {
        void *block = pool.allocate(size);
        QVERIFY2(reinterpret_cast<std::uintptr_t>(block) % SmallBlockPool::alignment == 0,
                 qPrintable(QStringLiteral("block %1 is not aligned").arg(i)));
        fill(block, size, i);
        blocks.push_back(block);
    }
    for (unsigned i = 0; i < count; ++i)
        QVERIFY2(holds(blocks[i], size, i), qPrintable(QStringLiteral("block %1 was overwritten").arg(i)));
    for (void *block : blocks)
        pool.release(block, size);
}

void tst_SmallBlockPool::releasedBlockServesItsClassAgain()
{
    SmallBlockPool pool;
    void *first = pool.allocate(16);
    void *second = pool.allocate(16);
    pool.release(first, 16);
    // Any size of the same 8-byte step takes the released block.
    QCOMPARE(pool.allocate(9), first);
    pool.release(second, 16);
    QCOMPARE(pool.allocate(16), second);
    QVERIFY2(pool.allocate(16) != first, "a block in use was handed out again");
    pool.release(nullptr, 16);
}

void tst_SmallBlockPool::classesKeepTheirOwnBlocks()
{
    SmallBlockPool pool;
    void *small = pool.allocate(16);
    pool.release(small, 16);
    void *larger = pool.allocate(24);
    QVERIFY2(larger != small, "a 16-byte block was handed out for 24 bytes");
    fill(larger, 24, 7);
    void *again = pool.allocate(16);
    QCOMPARE(again, small);
    fill(again, 16, 9);
    QVERIFY2(holds(larger, 24, 7), "the 24-byte block overlaps a 16-byte one");
}

// Threads allocate, fill, check and release blocks of the same classes at
// once; a block handed to two threads shows as a spoilt pattern.
void tst_SmallBlockPool::threadsNeverShareABlock()
{
    SmallBlockPool pool;
    const int threadCount = 4;
    std::vector<int> spoilt(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&pool, &spoilt, t] {
            std::vector<std::pair<void *, std::size_t>> held;
            for (unsigned round = 0; round < 20000; ++round) {
                const std::size_t size = 8 + (round % 4) * 8;
                void *block = pool.allocate(size);
                fill(block, size, round + unsigned(t) * 100000);
                held.emplace_back(block, size);
                if (held.size() == 64) {
                    for (std::size_t i = 0; i < held.size(); ++i) {
                        const unsigned seed = round - unsigned(held.size() - 1 - i) + unsigned(t) * 100000;
                        if (!holds(held[i].first, held[i].second, seed))
                            ++spoilt[size_t(t)];
                        pool.release(held[i].first, held[i].second);
                    }
                    held.clear();
                }
            }
            for (const auto &block : held)
                pool.release(block.first, block.second);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t)
        QVERIFY2(spoilt[size_t(t)] == 0,
                 qPrintable(QStringLiteral("thread %1 found %2 blocks spoilt by another").arg(t).arg(spoilt[size_t(t)])));
}

// A thread keeps released blocks for itself; once it ends they serve others,
// instead of new blocks being cut.
void tst_SmallBlockPool::endedThreadHandsItsBlocksBack()
{
    SmallBlockPool pool;
    std::vector<void *> released;
    std::thread([&] {
        released = take(pool, 24, 20);
        giveBack(pool, 24, released);
    }).join();
    const std::vector<void *> taken = take(pool, 24, 100);
    QVERIFY2(allAmong(released, taken), "the blocks an ended thread released were not handed out again");
    giveBack(pool, 24, taken);
}

void tst_SmallBlockPool::threadTurningToAnotherPoolHandsBlocksBack()
{
    SmallBlockPool first;
    SmallBlockPool second;
    const std::vector<void *> released = take(first, 40, 1);
    giveBack(first, 40, released);
    const std::vector<void *> other = take(second, 40, 1);
    std::vector<void *> taken;
    std::thread([&] { taken = take(first, 40, 100); }).join();
    QVERIFY2(allAmong(released, taken), "a block kept for another pool was not handed back");
    giveBack(first, 40, taken);
    giveBack(second, 40, other);
}

// A pool destroyed while this thread keeps some of its blocks, and a new
// pool made at the same address: the new pool must cut blocks of its own,
// not hand out the old one's, whose memory may serve anything by then.
void tst_SmallBlockPool::destroyedPoolIsNotHandedBlocks()
{
    alignas(SmallBlockPool) unsigned char place[sizeof(SmallBlockPool)];
    auto *pool = new (place) SmallBlockPool;
    pool->release(pool->allocate(16), 16);
    pool->~SmallBlockPool();
    // Likely the memory of the old pool's only slab.
    std::vector<char> reused(64 * 1024, 'x');
    pool = new (place) SmallBlockPool;
    for (int i = 0; i < 64; ++i) {
        auto *block = static_cast<char *>(pool->allocate(16));
        QVERIFY2(block < reused.data() || block >= reused.data() + reused.size(),
                 "a block of a destroyed pool was handed out");
    }
    pool->~SmallBlockPool();
}

namespace {

// Returns how often a block of `blocks` does not lie right after the one
// before it: at most once per slab when they are cut in order.
int breaksInOrder(const std::vector<void *> &blocks, std::size_t blockSize)
{
    int breaks = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i)
        breaks += static_cast<char *>(blocks[i]) != static_cast<char *>(blocks[i - 1]) + blockSize ? 1 : 0;
    return breaks;
}

// Releases `blocks` in an order far from the one they were taken in.
void giveBackShuffled(SmallBlockPool &pool, std::size_t bytes, std::vector<void *> blocks)
{
    std::mt19937 random(7);
    std::shuffle(blocks.begin(), blocks.end(), random);
    giveBack(pool, bytes, blocks);
}

constexpr std::size_t blockSize = 24;
// Several slabs' worth.
constexpr int manyBlocks = 10000;

} // namespace

// A store freed whole, then another built: the second one's blocks lie side
// by side, as the first one's did, not in the order the first were released.
void tst_SmallBlockPool::classBackWholeIsCutAgainInOrder()
{
    SmallBlockPool pool;
    const std::vector<void *> first = take(pool, blockSize, manyBlocks);
    QVERIFY2(breaksInOrder(first, blockSize) < 10, "new blocks are not handed out in address order");
    giveBackShuffled(pool, blockSize, first);
    pool.settle();
    const std::vector<void *> second = take(pool, blockSize, manyBlocks);
    const int breaks = breaksInOrder(second, blockSize);
    QVERIFY2(breaks < 10, qPrintable(QStringLiteral("%1 of %2 blocks are not next to the one before").arg(breaks).arg(manyBlocks)));
    QVERIFY2(second == first, "the blocks are not the first ones again, in their order");
    giveBack(pool, blockSize, second);
}

// One block still in use: the others are handed out again as released, and
// never that one.
void tst_SmallBlockPool::blockInUseKeepsItsClassFromBeingCutAgain()
{
    SmallBlockPool pool;
    std::vector<void *> blocks = take(pool, blockSize, manyBlocks);
    void *kept = blocks[manyBlocks / 2];
    fill(kept, blockSize, 42);
    blocks.erase(blocks.begin() + manyBlocks / 2);
    giveBackShuffled(pool, blockSize, blocks);
    pool.settle();
    const std::vector<void *> again = take(pool, blockSize, manyBlocks);
    for (void *block : again)
        fill(block, blockSize, 1);
    QVERIFY2(std::find(again.begin(), again.end(), kept) == again.end(), "a block in use was handed out again");
    QVERIFY2(holds(kept, blockSize, 42), "a block in use was overwritten");
    giveBack(pool, blockSize, again);
    pool.release(kept, blockSize);
}

// Blocks another thread released but keeps are not back in the pool yet:
// cutting their slabs again would hand them out twice.
void tst_SmallBlockPool::blocksKeptByAnotherThreadKeepTheirClassFromBeingCutAgain()
{
    SmallBlockPool pool;
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool othersTaken = false;
    std::vector<void *> keptThere;
    std::vector<void *> takenThereLater;
    std::thread other([&] {
        giveBack(pool, blockSize, take(pool, blockSize, 8));
        std::unique_lock<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
        changed.wait(guard, [&] { return othersTaken; });
        takenThereLater = take(pool, blockSize, 8);
        for (void *block : takenThereLater)
            fill(block, blockSize, 5);
        guard.unlock();
        giveBack(pool, blockSize, takenThereLater);
    });
    std::vector<void *> here;
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return released; });
    }
    giveBackShuffled(pool, blockSize, take(pool, blockSize, manyBlocks));
    pool.settle();
    here = take(pool, blockSize, manyBlocks);
    for (void *block : here)
        fill(block, blockSize, 6);
    {
        const std::lock_guard<std::mutex> guard(lock);
        othersTaken = true;
        changed.notify_all();
    }
    other.join();
    int spoilt = 0;
    for (void *block : here)
        spoilt += holds(block, blockSize, 6) ? 0 : 1;
    QVERIFY2(spoilt == 0, qPrintable(QStringLiteral("%1 blocks were handed to both threads").arg(spoilt)));
    giveBack(pool, blockSize, here);
}

QTEST_APPLESS_MAIN(tst_SmallBlockPool)
#include "tst_smallblockpool.moc"
