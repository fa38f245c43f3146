#include "filestamptable.h"

#include <QtGlobal>

#include <algorithm>

namespace {

bool sameFile(const FileStamp &a, const FileStamp &b)
{
    return a.device == b.device && a.inode == b.inode;
}

// Mixes the identity so that neighbouring inodes spread over the table.
quint64 identityHash(const FileStamp &stamp)
{
    quint64 h = stamp.inode * 0x9e3779b97f4a7c15ULL ^ (stamp.device + 0x632be59bd9b4e019ULL);
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

} // namespace

std::size_t FileStampTable::slotOf(const FileStamp &stamp) const
{
    // The hash scaled to the table, which need not have a power-of-two size.
    std::size_t slot = std::size_t((unsigned __int128)identityHash(stamp) * _slots.size() >> 64);
    while (_slots[slot].isValid() && !sameFile(_slots[slot], stamp))
        slot = slot + 1 == _slots.size() ? 0 : slot + 1;
    return slot;
}

void FileStampTable::note(const FileStamp &stamp)
{
    if (!stamp.isValid())
        return;
    if ((_count + 1) * 100 > _slots.size() * maxLoadPercent)
        rehash(std::max<std::size_t>(16, _slots.size() + _slots.size() / 2));
    FileStamp &slot = _slots[slotOf(stamp)];
    if (!slot.isValid())
        ++_count;
    slot = stamp;
}

bool FileStampTable::isKnown(const FileStamp &stamp) const
{
    if (_slots.empty())
        return false;
    const FileStamp &known = _slots[slotOf(stamp)];
    return known.isValid() && known.size == stamp.size && known.modifiedNs == stamp.modifiedNs;
}

void FileStampTable::reserve(std::size_t count)
{
    const std::size_t slotCount = count * 100 / maxLoadPercent + 1;
    if (slotCount > _slots.size())
        rehash(slotCount);
}

void FileStampTable::clear()
{
    std::vector<FileStamp>().swap(_slots);
    _count = 0;
}

void FileStampTable::rehash(std::size_t slotCount)
{
    std::vector<FileStamp> old(slotCount);
    old.swap(_slots);
    for (const FileStamp &stamp : old) {
        if (stamp.isValid())
            _slots[slotOf(stamp)] = stamp;
    }
}
