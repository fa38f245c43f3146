// The stamp of every file a store read or wrote, by file identity (device
// and inode), so that a commit can tell whether a file is still the one the
// store last saw. A load notes tens of thousands of files, so the stamps lie
// in one open-addressed array of the stamps themselves: no block per file.
//
// Invariants: at most one stamp per identity, the latest noted; no slot is
// ever emptied except by `clear`, so a probe ends at the first empty slot;
// at most `maxLoadPercent` of the slots are taken.
#pragma once

#include "regularfile.h"

#include <cstddef>
#include <vector>

class FileStampTable
{
public:
    // Keeps `stamp` as what its file is now, in place of an earlier stamp of
    // the same identity. Ignores a stamp that is not valid.
    void note(const FileStamp &stamp);
    // Returns true iff the stamp noted last for the identity of `stamp` has
    // its size and modification time.
    bool isKnown(const FileStamp &stamp) const;
    // Makes room for `count` stamps in all, so that noting them grows nothing.
    void reserve(std::size_t count);
    // Forgets every stamp and frees the room.
    void clear();
    std::size_t size() const { return _count; }

private:
    static constexpr std::size_t maxLoadPercent = 80;

    // Returns the slot that holds the identity of `stamp`, or the empty slot
    // where it goes. REQUIRES: a slot is empty.
    std::size_t slotOf(const FileStamp &stamp) const;
    void rehash(std::size_t slotCount);

    std::vector<FileStamp> _slots;   // an empty slot has a size of -1
    std::size_t _count = 0;
};
