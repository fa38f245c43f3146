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
#include <QStringList>
#include <QStringRef>

#include <array>

class LineSharing
{
public:
    // Lines longer than this rarely repeat, and hashing them costs more.
    static constexpr int longestShared = 40;

    // Returns the table of the calling thread.
    static LineSharing &forThisThread();

    // Returns `line`, as a text shared with an equal line met before when the
    // table still holds one.
    QString share(const QString &line);

    // As above for a line that is still part of a larger text: a copy of its
    // own is made only when no shared text is found, so a line met before
    // costs no allocation.
    QString share(const QStringRef &line);

    // Returns `lines` with each line shared as `share` does, in a list with
    // room for exactly their number: a list grown line by line keeps spare
    // room, which a store would hold for as long as it is open.
    QStringList share(const QStringList &lines);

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

    // Returns the shared text equal to `line`, or `*own` (`line` itself; a
    // copy of it when null) after remembering it as the table's rule says.
    QString shareOr(const QStringRef &line, const QString *own);

    std::array<Slot, 4096> _slots;
};
