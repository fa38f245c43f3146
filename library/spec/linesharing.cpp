#include "linesharing.h"

#include <cstring>
#include <utility>

LineSharing &LineSharing::forThisThread()
{
    thread_local LineSharing sharing;
    return sharing;
}

QString LineSharing::share(const QStringRef &line)
{
    const auto ownText = [&] { return QString(line.unicode(), line.size()); };
    if (line.isEmpty() || line.size() > longestShared)
        return ownText();
    const uint hash = hashOf(line);
    Slot &slot = _slots[hash % _slots.size()];
    if (slot.hash == hash && slot.line == line) {
        slot.hits = qMin(slot.hits + 1, keptAgainstMisses);
        return slot.line;
    }
    // A line met often keeps its slot against a few others met once.
    if (slot.hits > 0) {
        --slot.hits;
        return ownText();
    }
    if (_replacedCount == _replaced.size())
        releaseReplaced();
    _replaced[_replacedCount++] = std::exchange(slot.line, ownText());
    slot.hash = hash;
    slot.hits = 0;
    return slot.line;
}

void LineSharing::releaseReplaced()
{
    for (size_t i = 0; i < _replacedCount; ++i)
        __builtin_prefetch(_replaced[i].data_ptr(), 1);
    for (size_t i = 0; i < _replacedCount; ++i)
        _replaced[i] = QString();
    _replacedCount = 0;
}

uint LineSharing::hashOf(const QStringRef &line)
{
    // Each step mixes eight bytes in by a multiplication, whose high bits
    // are folded back so that the low bits, which pick the slot, depend on
    // every byte.
    constexpr quint64 odd = 0x9E3779B97F4A7C15ull;
    const auto mix = [](quint64 hash, quint64 word) {
        hash = (hash ^ word) * odd;
        return hash ^ (hash >> 29);
    };
    const auto *bytes = reinterpret_cast<const char *>(line.unicode());
    size_t left = size_t(line.size()) * sizeof(QChar);
    quint64 hash = left;
    for (; left >= sizeof(quint64); bytes += sizeof(quint64), left -= sizeof(quint64)) {
        quint64 word;
        std::memcpy(&word, bytes, sizeof word);
        hash = mix(hash, word);
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, bytes, left);
        hash = mix(hash, word);
    }
    return uint(hash ^ (hash >> 32));
}
