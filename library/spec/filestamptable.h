// The stamp of every file a store read or wrote, by file identity (device
// and inode), so that a commit can tell whether a file is still the one the
// store last saw. A load notes tens of thousands of files, so the stamps lie
// in one open-addressed array of small entries, no block per file: an entry
// keeps the identity, a digest of the size and times, and the hash of the
// bytes with whether the times settle the question alone.
//
// Invariants: at most one entry per identity, the latest noted; no slot is
// ever emptied except by `clear`, so a probe ends at the first empty slot;
// at most `maxLoadPercent` of the slots are taken.
#pragma once

#include "regularfile.h"

#include <cstddef>
#include <vector>

class FileStampTable
{
public:
    enum Match {
        Changed,            // another size or time, another file, or never noted
        Unchanged,
        UnchangedIfHashIs   // size and times as noted, but too recent to tell a rewrite within their tick
    };

    // Keeps `stamp` as what its file is now, in place of an earlier stamp of
    // the same identity. Ignores a stamp that is not valid.
    void note(const FileStamp &stamp);
    // Takes the size and times of `stamp` for the file of its identity,
    // which this store itself just renamed (a rename sets the status-change
    // time), keeping its hash; the hash decides from then on, so that a
    // change made before the rename still shows. Ignores a file not noted.
    void noteRenamed(const FileStamp &stamp);
    // Makes the file of the identity of `stamp` count as changed from now
    // on, whatever its times and bytes: found changed when the times alone
    // could not tell.
    void distrust(const FileStamp &stamp);
    // Returns how the file now stamped `now` stands against the stamp noted
    // for its identity; `hash` gets the noted hash whenever there is one,
    // so that a caller can still tell whether a file with new times holds
    // the same bytes.
    Match match(const FileStamp &now, quint64 *hash) const;
    // Returns true iff `stamp` is the stamp noted for its identity: the same
    // size and times and, where those are too recent to tell, the same hash.
    bool isKnown(const FileStamp &stamp) const;
    // Returns true iff `hash`, of bytes read now, is the hash `match` gave.
    static bool sameHash(quint64 noted, quint64 hash) { return noted == (hash & ~quint64(1)); }
    // Makes room for `count` stamps in all, so that noting them grows nothing.
    void reserve(std::size_t count);
    // Forgets every stamp and frees the room.
    void clear();
    std::size_t size() const { return _count; }

private:
    static constexpr std::size_t maxLoadPercent = 80;

    struct Entry
    {
        quint64 device = 0;
        quint64 inode = 0;
        quint64 state = 0;      // the stamp's stateDigest, made odd; 0 in an empty slot
        quint64 content = 0;    // the hash with its lowest bit replaced by `settled`

        bool isUsed() const { return state != 0; }
    };
    static Entry entryOf(const FileStamp &stamp);

    // Returns the slot that holds the identity of `stamp`, or the empty slot
    // where it goes. REQUIRES: a slot is empty.
    std::size_t slotOf(quint64 device, quint64 inode) const;
    // Returns the entry of the identity of `stamp`, or null.
    const Entry *find(const FileStamp &stamp) const;
    void rehash(std::size_t slotCount);

    std::vector<Entry> _slots;
    std::size_t _count = 0;
};
