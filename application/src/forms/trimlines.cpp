/*
 * Strips white space from both ends of each line in place, leaving inner blanks alone.
 */
#include "trimlines.h"

void trimLines(QStringList &lines)
{
    for (QString &line : lines)
        line = line.trimmed();
}
