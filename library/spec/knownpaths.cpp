#include "knownpaths.h"

#include "regularfile.h"

#include <algorithm>

quint64 KnownPaths::keyOf(const QString &relativePath)
{
    const quint64 key = contentHash(reinterpret_cast<const char *>(relativePath.constData()),
                                    size_t(relativePath.size()) * sizeof(QChar));
    return key == 0 ? 1 : key;
}

std::size_t KnownPaths::home(quint64 key) const
{
    // The key is a hash already: scaled to the table, whatever its size.
    return std::size_t((unsigned __int128)key * _slots.size() >> 64);
}

std::size_t KnownPaths::slotOf(quint64 key) const
{
    std::size_t slot = home(key);
    while (_slots[slot] != 0 && _slots[slot] != key)
        slot = next(slot);
    return slot;
}

void KnownPaths::insert(quint64 key)
{
    if ((_count + 1) * 100 > _slots.size() * maxLoadPercent)
        rehash(std::max<std::size_t>(16, _slots.size() + _slots.size() / 2));
    quint64 &slot = _slots[slotOf(key)];
    if (slot == 0)
        ++_count;
    slot = key;
}

bool KnownPaths::contains(quint64 key) const
{
    return !_slots.empty() && _slots[slotOf(key)] == key;
}

// Every key after the freed slot, up to the next empty one, that may move
// back into it without passing its home slot does, and frees its own slot
// in turn.
void KnownPaths::remove(quint64 key)
{
    if (_slots.empty())
        return;
    std::size_t freed = slotOf(key);
    if (_slots[freed] == 0)
        return;
    --_count;
    for (std::size_t slot = next(freed); _slots[slot] != 0; slot = next(slot)) {
        const std::size_t wanted = home(_slots[slot]);
        // Cyclic distance from the key's home: it may fill `freed` iff
        // `freed` lies on the way from its home to where it is.
        const std::size_t size = _slots.size();
        if ((slot + size - wanted) % size >= (slot + size - freed) % size) {
            _slots[freed] = _slots[slot];
            freed = slot;
        }
    }
    _slots[freed] = 0;
}

void KnownPaths::reserve(std::size_t count)
{
    const std::size_t slotCount = count * 100 / maxLoadPercent + 1;
    if (slotCount > _slots.size())
        rehash(slotCount);
}

void KnownPaths::clear()
{
    std::vector<quint64>().swap(_slots);
    _count = 0;
}

void KnownPaths::rehash(std::size_t slotCount)
{
    std::vector<quint64> old(slotCount, 0);
    old.swap(_slots);
    for (quint64 key : old) {
        if (key != 0)
            _slots[slotOf(key)] = key;
    }
}
