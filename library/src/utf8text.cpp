#include "utf8text.h"

#include <cstring>

QString utf8Text(const char *bytes, int size)
{
    static const char byteOrderMark[] = "\xef\xbb\xbf";
    constexpr int markSize = 3;
    int marks = 0;
    while (size - marks * markSize >= markSize
           && std::memcmp(bytes + marks * markSize, byteOrderMark, markSize) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(bytes, size);
    const int skipped = marks * markSize;
    // What follows the marks starts with none, so fromUtf8 drops nothing.
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes + skipped, size - skipped);
}
