// Lets short lines that repeat across an edition's files (titles, places,
// closings of letters) share one text instead of holding a copy per file.
// A table of short lines, one per slot chosen by hash, remembers a line met
// often against others that land in its slot now and then: frequent lines
// stay and share, rare ones come and go. The table has a fixed size, so it
// never grows with the edition.
//
// Not thread-safe: every thread keeps its own (`forThisThread`). A shared
// text is still safe to hand to other threads and to change, since QString
// copies on write.
#pragma once

#include <QString>
#include <QStringRef>

#include <array>

class LineSharing
{
public:
    // Lines longer than this rarely repeat, and hashing them costs more.
    static constexpr int longestShared = 40;

    // Returns the table of the calling thread.
    static LineSharing &forThisThread();

    // Returns `line`, a part of a larger text, as a text shared with an equal
    // line met before when the table still holds one; a copy of its own is
    // made only otherwise, so a line met before costs no allocation.
    QString share(const QStringRef &line);

    // Returns the hash that picks the slot of `line`. Cheaper than qHash:
    // it takes the line eight bytes at a time.
    static uint hashOf(const QStringRef &line);

private:
    struct Slot
    {
        QString line;
        uint hash = 0;
        int hits = 0;
    };
    static constexpr int keptAgainstMisses = 8;

    // Lets go of the texts put out of their slots.
    void releaseReplaced();

    std::array<Slot, 4096> _slots;
    // Texts put out of their slots, let go of a batch at a time: letting go
    // of one writes to its header, most often out of the cache by then, and
    // a batch lets those reads overlap instead of waiting for each in turn.
    std::array<QString, 32> _replaced;
    size_t _replacedCount = 0;
};
