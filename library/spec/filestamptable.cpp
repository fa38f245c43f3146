/*
 * Remembers a digest of size and times and a hash of the bytes under each device and inode, and
 * judges later stamps by them. Stamps enter through note, which makes room before it probes, while
 * match and isKnown only look up. All of them share the probe in slotOf, which relies on an empty
 * slot being left.
 */
#include "filestamptable.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// Mixes the identity so that neighbouring inodes spread over the table.
quint64 identityHash(quint64 device, quint64 inode)
{
    quint64 h = inode * 0x9e3779b97f4a7c15ULL ^ (device + 0x632be59bd9b4e019ULL);
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

} // namespace

FileStampTable::Entry FileStampTable::entryOf(const FileStamp &stamp)
{
    // The forced low bit keeps a used state from being 0. A hash ending in binary 11 is kept as 11
    // when settled, as 10 when not.
    return {stamp.device, stamp.inode, stamp.stateDigest() | 1, (stamp.hash & ~quint64(1)) | quint64(stamp.settled)};
}

std::size_t FileStampTable::slotOf(quint64 device, quint64 inode) const
{
    // The hash scaled to the table, which need not have a power-of-two size.
    std::size_t slot = std::size_t((unsigned __int128)identityHash(device, inode) * _slots.size() >> 64);
    // Stops only at the identity or an empty slot, so a full table would loop forever.
    while (_slots[slot].isUsed() && !(_slots[slot].device == device && _slots[slot].inode == inode))
        slot = slot + 1 == _slots.size() ? 0 : slot + 1;
    return slot;
}

const FileStampTable::Entry *FileStampTable::find(const FileStamp &stamp) const
{
    if (_slots.empty())
        return nullptr;
    const Entry &entry = _slots[slotOf(stamp.device, stamp.inode)];
    return entry.isUsed() ? &entry : nullptr;
}

void FileStampTable::note(const FileStamp &stamp)
{
    if (!stamp.isValid())
        return;
    // Also tested when the identity is already held: at 12 entries in 16 slots, 1300 exceeds 1280
    // and the table grows to 24.
    if ((_count + 1) * 100 > _slots.size() * maxLoadPercent)
        rehash(std::max<std::size_t>(16, _slots.size() + _slots.size() / 2));
    Entry &slot = _slots[slotOf(stamp.device, stamp.inode)];
    if (!slot.isUsed())
        ++_count;
    slot = entryOf(stamp);
}

void FileStampTable::noteRenamed(const FileStamp &stamp)
{
    const Entry *known = stamp.isValid() ? find(stamp) : nullptr;
    if (!known)
        return;
    FileStamp renamed = stamp;
    // Copied before note runs, since a rehash there would leave `known` dangling.
    renamed.hash = known->content;
    renamed.settled = false;
    note(renamed);
}

void FileStampTable::distrust(const FileStamp &stamp)
{
    if (_slots.empty())
        return;
    Entry &slot = _slots[slotOf(stamp.device, stamp.inode)];
    // No stamp has the digest 1 (it would need a digest of 0 or 1); no bytes
    // are taken to hash to 0.
    if (slot.isUsed()) {
        slot.state = 1;
        slot.content = 0;
    }
}

FileStampTable::Match FileStampTable::match(const FileStamp &now, quint64 *hash) const
{
    const Entry *known = now.isValid() ? find(now) : nullptr;
    if (!known)
        return Changed;
    *hash = known->content & ~quint64(1);
    if (known->state != (now.stateDigest() | 1))
        return Changed;
    return known->content & 1 ? Unchanged : UnchangedIfHashIs;
}

bool FileStampTable::isKnown(const FileStamp &stamp) const
{
    quint64 hash = 0;
    switch (match(stamp, &hash)) {
    case Unchanged:
        return true;
    case UnchangedIfHashIs:
        return sameHash(hash, stamp.hash);
    case Changed:
        break;
    }
    return false;
}

void FileStampTable::reserve(std::size_t count)
{
    // For 100 stamps this gives 126 slots; the hundredth note then compares 10000 with 10080 and
    // grows nothing.
    const std::size_t slotCount = count * 100 / maxLoadPercent + 1;
    if (slotCount > _slots.size())
        rehash(slotCount);
}

void FileStampTable::clear()
{
    std::vector<Entry>().swap(_slots);
    _count = 0;
}

void FileStampTable::rehash(std::size_t slotCount)
{
    std::vector<Entry> old(slotCount);
    // Swapped before reinserting because slotOf scales by the size of _slots; the entries stay the
    // same, so _count does too.
    old.swap(_slots);
    for (const Entry &entry : old) {
        if (entry.isUsed())
            _slots[slotOf(entry.device, entry.inode)] = entry;
    }
}
