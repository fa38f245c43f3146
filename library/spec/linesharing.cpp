#include "linesharing.h"

#include <QHash>

LineSharing &LineSharing::forThisThread()
{
    thread_local LineSharing sharing;
    return sharing;
}

QString LineSharing::share(const QString &line)
{
    return shareOr(QStringRef(&line), &line);
}

QString LineSharing::share(const QStringRef &line)
{
    return shareOr(line, nullptr);
}

QString LineSharing::shareOr(const QStringRef &line, const QString *own)
{
    const auto ownText = [&] { return own ? *own : QString(line.unicode(), line.size()); };
    if (line.isEmpty() || line.size() > longestShared)
        return ownText();
    const uint hash = qHash(line);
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
    slot = Slot{ownText(), hash, 0};
    return slot.line;
}

QStringList LineSharing::share(const QStringList &lines)
{
    QStringList shared;
    shared.reserve(lines.size());
    for (const QString &line : lines)
        shared.append(share(line));
    return shared;
}
