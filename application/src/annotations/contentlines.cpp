/*
 * Cuts text into lines and strips blanks and tabs from both ends of each, keeping the number of
 * lines.
 */
#include "annotations/contentlines.h"

namespace {

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanksAndTabs(const QString &line)
{
    int first = 0;
    int end = line.size();
    while (first < end && isBlankOrTab(line.at(first)))
        ++first;
    // An all-blank line already has first equal to end, so it becomes empty.
    while (end > first && isBlankOrTab(line.at(end - 1)))
        --end;
    return line.mid(first, end - first);
}

} // namespace

QStringList contentLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = trimBlanksAndTabs(line);
    return lines;
}
