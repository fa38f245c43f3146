// HeapWarmup: has the calling thread's heap fault its pages in while the
// thread would only wait, so that what it builds next (the tree of an
// edition, right after the edition's load) finds them resident instead of
// stopping at a page fault every few objects.
//
// Blocks taken from the heap are touched page by page and given back to it
// when the waiting ends; the last block taken stays allocated and keeps the
// C library from handing the memory below it back to the system, until this
// object goes. Then the unused part may go back as usual.
//
// Only with the GNU C library's allocator, whose heap grows upward and gives
// back only free memory at its top; elsewhere, and under AddressSanitizer
// (whose allocator keeps freed blocks aside), it warms nothing.
//
// Not thread-safe: one thread warms, and the memory it warms is that
// thread's heap.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

class HeapWarmup
{
public:
    HeapWarmup() = default;
    ~HeapWarmup();
    HeapWarmup(HeapWarmup &&other) noexcept;
    HeapWarmup &operator=(HeapWarmup &&other) noexcept;
    HeapWarmup(const HeapWarmup &) = delete;
    HeapWarmup &operator=(const HeapWarmup &) = delete;

    // Returns true iff this build can warm a heap at all.
    static bool isSupported();

    // Touches heap memory a step at a time while `stillWaiting(pause)`
    // returns true and fewer than `wanted()` bytes are warm; when enough
    // are, it calls `stillWaiting` with a pause, in which it may block.
    // Returns once `stillWaiting` returns false. Adds to what an earlier
    // call warmed.
    void warmWhile(const std::function<bool(std::chrono::milliseconds pause)> &stillWaiting,
                   const std::function<std::size_t()> &wanted);

    // Returns the bytes warmed and kept in the heap.
    std::size_t warmBytes() const { return _bytes; }

    // Returns an eighth of the process's resident memory: about what the
    // tree of an edition takes while the loaded edition holds the rest.
    static std::size_t eighthOfResident();

    // Returns true iff no more threads of the whole machine are ready to run
    // than it has cores: only then does warming take no core from the work
    // it waits for. False when that cannot be told.
    static bool machineHasCoreToSpare();

private:
    // Gives back the block that keeps the warmed memory in the heap.
    void release();

    void *_keeper = nullptr;
    std::size_t _bytes = 0;
};
