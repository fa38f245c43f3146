// A list that grows a chunk at a time: an element never moves once added,
// growing never copies what is there, and the chunks before a position can
// be freed while the rest is in use. A load plans tens of thousands of
// tasks; in one array, each growth would move them all into fresh memory,
// and the whole array would stay until the last task was stored.
//
// One thread may append while others use the elements it published (by
// some synchronisation of their own, such as a pipeline's feed) and one of
// them releases chunks: the table of chunks those threads read is never
// changed under them, only replaced by a longer copy, and every change of
// it is made under a lock.
//
// Invariants: elements [0, size) exist, except those of the first `_released`
// chunks; a reference to an element stays valid until its chunk is released;
// the current table holds every chunk not released, each once; tables it
// replaced stay until the list is destroyed, for readers that still use
// them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

template <typename T>
class ChunkedList
{
    // Big enough that the system allocator maps each chunk on its own: a
    // chunk released goes back to the system at once instead of leaving a
    // hole among the blocks allocated after it.
    static constexpr std::size_t chunkBytes = 256 * 1024;

    struct Table
    {
        explicit Table(std::size_t capacity) : capacity(capacity), chunks(new T *[capacity]()) {}
        const std::size_t capacity;
        const std::unique_ptr<T *[]> chunks;
    };

public:
    // The number of elements a chunk holds.
    static constexpr std::size_t chunkLength = sizeof(T) < chunkBytes ? chunkBytes / sizeof(T) : 1;

    ChunkedList() = default;
    ChunkedList(const ChunkedList &) = delete;
    ChunkedList &operator=(const ChunkedList &) = delete;
    ~ChunkedList()
    {
        if (const Table *table = _table.load())
            for (std::size_t chunk = _released; chunk < table->capacity; ++chunk)
                delete[] table->chunks[chunk];
    }

    // On the appending thread, or once it has stopped.
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }

    // REQUIRES: the element `index` was appended, its chunk not released.
    T &operator[](std::size_t index) { return chunkOf(index)[index % chunkLength]; }
    const T &operator[](std::size_t index) const { return chunkOf(index)[index % chunkLength]; }

    // REQUIRES: called by one thread at a time.
    void push_back(T &&value)
    {
        if (_size % chunkLength == 0)
            addChunk();
        (*this)[_size] = std::move(value);
        ++_size;
    }

    // Frees every chunk whose elements all stand before `index`.
    // REQUIRES: called by one thread at a time; no thread uses those elements.
    void releaseBefore(std::size_t index)
    {
        std::vector<std::unique_ptr<T[]>> freed;
        {
            std::lock_guard<std::mutex> lock(_tableMutex);
            const Table *table = _table.load();
            const std::size_t end = table ? std::min(index / chunkLength, table->capacity) : 0;
            for (; _released < end && table->chunks[_released]; ++_released)
                freed.emplace_back(std::exchange(table->chunks[_released], nullptr));
        }
        // `freed` goes here, outside the lock: the appender need not wait for it.
    }

private:
    T *chunkOf(std::size_t index) const { return _table.load(std::memory_order_acquire)->chunks[index / chunkLength]; }

    void addChunk()
    {
        std::unique_ptr<T[]> chunk = std::make_unique<T[]>(chunkLength);
        std::lock_guard<std::mutex> lock(_tableMutex);
        const Table *table = _table.load();
        const std::size_t index = _size / chunkLength;
        if (!table || index == table->capacity) {
            auto longer = std::make_unique<Table>(std::max<std::size_t>(16, index * 2));
            if (table)
                std::copy(table->chunks.get(), table->chunks.get() + index, longer->chunks.get());
            _tables.push_back(std::move(longer));
            table = _tables.back().get();
            _table.store(_tables.back().get(), std::memory_order_release);
        }
        table->chunks[index] = chunk.release();
    }

    std::atomic<Table *> _table{nullptr};
    std::vector<std::unique_ptr<Table>> _tables;   // the current one last
    std::mutex _tableMutex;
    std::size_t _size = 0;
    std::size_t _released = 0;  // chunks
};
