/*
 * Walks the bytes in steps of sixteen and writes each line in two passes, first the hex columns
 * and then the characters.
 */
#include "hexdump.h"

namespace {

constexpr int bytesPerLine = 16;
constexpr int columnWithExtraBlank = 8;

// The blank (0x20) is left out, so it shows as a dot like control and non-ASCII bytes.
bool isPrintable(unsigned char c) { return c >= 0x21 && c <= 0x7e; }

} // namespace

void printHexDump(FILE *out, const QByteArray &prefix, const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int size = bytes.size();
    for (int line = 0; line < size; line += bytesPerLine) {
        // For 20 bytes the second line starts at 16 and n is 4, so twelve columns are padded.
        const int n = qMin(bytesPerLine, size - line);
        std::fprintf(out, "%s%08x  ", prefix.constData(), unsigned(line));
        for (int i = 0; i < bytesPerLine; ++i) {
            if (i == columnWithExtraBlank)
                std::fputs(" ", out);
            if (i < n)
                std::fprintf(out, "%02x ", unsigned(data[line + i]));
            else
                std::fputs("   ", out);
        }
        std::fputs(" |", out);
        for (int i = 0; i < n; ++i)
            std::fputc(isPrintable(data[line + i]) ? data[line + i] : '.', out);
        std::fputs("|\n", out);
    }
}
