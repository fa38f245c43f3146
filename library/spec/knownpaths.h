// The paths a store read or wrote, relative to its data directory: every
// object and letter file and every letter directory, so that a file missing
// now can be told from one never there. A load knows tens of thousands, so
// each is kept as a 64-bit hash of its path in one open-addressed array:
// eight bytes a path. Two paths sharing a hash (odds of about one in 10^10
// for a hundred thousand paths) would make a new file look removed, which
// only asks the user once more.
//
// Invariants: no slot holds 0 (an empty slot does); every key lies between
// its home slot and the next empty slot, so a probe ends at the first empty
// one (removal shifts the keys after it back); at most `maxLoadPercent` of
// the slots are taken.
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

class KnownPaths
{
public:
    // Returns the key of `relativePath`, never 0.
    static quint64 keyOf(const QString &relativePath);

    void insert(quint64 key);
    void remove(quint64 key);
    bool contains(quint64 key) const;
    void insert(const QString &relativePath) { insert(keyOf(relativePath)); }
    void remove(const QString &relativePath) { remove(keyOf(relativePath)); }
    bool contains(const QString &relativePath) const { return contains(keyOf(relativePath)); }
    // Makes room for `count` paths in all, so that inserting them grows nothing.
    void reserve(std::size_t count);
    // Forgets every path and frees the room.
    void clear();
    std::size_t size() const { return _count; }

private:
    static constexpr std::size_t maxLoadPercent = 80;

    std::size_t home(quint64 key) const;
    std::size_t next(std::size_t slot) const { return slot + 1 == _slots.size() ? 0 : slot + 1; }
    // Returns the slot that holds `key`, or the empty slot where it goes.
    std::size_t slotOf(quint64 key) const;
    void rehash(std::size_t slotCount);

    std::vector<quint64> _slots;
    std::size_t _count = 0;
};
