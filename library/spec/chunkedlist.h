// A list that grows a chunk at a time: an element never moves once added,
// growing never copies what is there, and the chunks before a position can
// be freed while the rest is in use. A load plans tens of thousands of
// tasks; in one array, each growth would move them all into fresh memory,
// and the whole array would stay until the last task was stored.
//
// Invariants: elements [0, size) exist, except those of the first `_released`
// chunks;
// a reference to an element stays valid until its chunk is released.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class ChunkedList
{
    // Big enough that the system allocator maps each chunk on its own: a
    // chunk released goes back to the system at once instead of leaving a
    // hole among the blocks allocated after it.
    static constexpr std::size_t chunkBytes = 256 * 1024;

public:
    // The number of elements a chunk holds.
    static constexpr std::size_t chunkLength = sizeof(T) < chunkBytes ? chunkBytes / sizeof(T) : 1;

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }

    // REQUIRES: index < size(), in a chunk not released.
    T &operator[](std::size_t index) { return _chunks[index / chunkLength][index % chunkLength]; }
    const T &operator[](std::size_t index) const { return _chunks[index / chunkLength][index % chunkLength]; }

    void push_back(T &&value)
    {
        if (_size % chunkLength == 0)
            _chunks.push_back(std::make_unique<T[]>(chunkLength));
        _chunks.back()[_size % chunkLength] = std::move(value);
        ++_size;
    }

    // Frees every chunk whose elements all stand before `index`.
    void releaseBefore(std::size_t index)
    {
        for (; _released < index / chunkLength && _released < _chunks.size(); ++_released)
            _chunks[_released].reset();
    }

    // Calls `visit` with each element not released, in order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (std::size_t index = _released * chunkLength; index < _size; ++index)
            visit((*this)[index]);
    }

private:
    std::vector<std::unique_ptr<T[]>> _chunks;
    std::size_t _size = 0;
    std::size_t _released = 0;  // chunks
};
