/*
 * Writes and reads link texts: category 3 and index 0 give "3;0", which splits back into 3 and 0.
 */
#include "annotations/annotationlink.h"

#include <QStringList>
#include <QUrl>

QString annotationLink(int category, int index)
{
    return QString::number(category) + QLatin1Char(';') + QString::number(index);
}

bool parseAnnotationLink(const QUrl &link, int *category, int *index)
{
    // Parts beyond the second are ignored, so "2;5;9" reads as 2 and 5.
    const QStringList parts = link.path(QUrl::FullyDecoded).split(QLatin1Char(';'));
    if (parts.size() < 2)
        return false;
    *category = parts.at(0).toInt();
    *index = parts.at(1).toInt();
    return true;
}
