// Reading many small data files: the line reader against a UTF-8 text stream,
// and the properties and annotation readers against reading the same files
// through a text stream and matching every line with the file's expressions.
// Prints milliseconds per pass over all files (best of five) and the ratios.
#include "datafilegrammar_v1_0.h"
#include "datafilereaders_v1_0.h"
#include "linereader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

// Both sets of files are built up front and stay in memory, so no timing below includes disk
// access.
constexpr int fileCount = 5000;

// Builds eight sections of three lines each, the odd ones tagged with a language: section 0 starts
// with "property-0:" and section 1 with "property-1 [de]:". The number n goes into each value
// line, so the files differ.
QByteArray propertiesFile(int n)
{
    QByteArray text;
    for (int section = 0; section < 8; ++section) {
        text += "property-" + QByteArray::number(section) + (section % 2 ? " [de]:\n" : ":\n");
        // The literals are split after \x9f because a hex escape takes in every hex digit that
        // follows, and the letter e would become part of it.
        for (int line = 0; line < 3; ++line)
            text += "\tStra\xC3\x9f" "e " + QByteArray::number(n) + ", Gr\xC3\xBc\xC3\x9f" "e und so weiter\n";
    }
    return text;
}

// Builds six annotations, each with an English and a German group. With n = 41 the first header is
// "@p1w1-p2w3|:", as 41 % 40 is 1 and the end lies one p further on.
QByteArray markupFile(int n)
{
    QByteArray text;
    for (int annotation = 1; annotation <= 6; ++annotation) {
        text += "@p" + QByteArray::number(annotation) + "w" + QByteArray::number(n % 40) + "-p"
                + QByteArray::number(annotation + 1) + "w3|:\n";
        text += "\t[en]\n\t\tA comment on the passage, with a second clause.\n\t\tAnother line.\n";
        text += "\t[de]\n\t\tEine Bemerkung zur Stelle, mit \xC3\xBc und \xC3\x9f.\n";
    }
    return text;
}

// Returns the best time of five passes of `read` over every file, in ms.
double bestOfFive(const QVector<QByteArray> &files, const std::function<void(QIODevice &)> &read)
{
    // Larger than any real pass, so the first pass always replaces it.
    double best = 1e300;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &file : files) {
            // Each read gets a fresh buffer positioned at the start. Its setup is inside the timed
            // span, but both sides of a comparison pay for it alike.
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            read(buffer);
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void streamLines(QIODevice &device, const std::function<void(const QString &)> &each)
{
    QTextStream stream(&device);
    // Must come before the first read, as the stream would otherwise decode with the locale's
    // codec.
    stream.setCodec("UTF-8");
    while (!stream.atEnd())
        each(stream.readLine());
}

// The ratio is baseline over measured: 30 ms against 10 ms prints 3.00x, and a value below 1 means
// the new reader is slower.
void report(const char *what, double baseline, double measured)
{
    std::printf("%-40s baseline %8.2f ms  new %8.2f ms  speed-up %5.2fx\n", what, baseline, measured,
                baseline / measured);
}

} // namespace

int main()
{
    QVector<QByteArray> properties;
    QVector<QByteArray> markup;
    for (int n = 0; n < fileCount; ++n) {
        properties.append(propertiesFile(n));
        markup.append(markupFile(n));
    }
    // Every callback adds to this sum and the end of main prints it, so the compiler cannot drop
    // the measured work as unused.
    qint64 sink = 0;

    const double streamSplit = bestOfFive(properties, [&](QIODevice &device) {
        streamLines(device, [&](const QString &line) { sink += line.size(); });
    });
    const double readerSplit = bestOfFive(properties, [&](QIODevice &device) {
        LineReader reader(device);
        QString line;
        while (reader.readLine(&line))
            sink += line.size();
    });
    report("lines: text stream / line reader", streamSplit, readerSplit);
    // Same loop with a QStringRef in place of a QString, compared with the stream time already
    // taken above.
    const double readerRefs = bestOfFive(properties, [&](QIODevice &device) {
        LineReader reader(device);
        QStringRef line;
        while (reader.readLine(&line))
            sink += line.size();
    });
    report("lines: text stream / reader, no copies", streamSplit, readerRefs);

    using namespace spec::v1_0;
    const double streamProperties = bestOfFive(properties, [&](QIODevice &device) {
        streamLines(device, [&](const QString &line) {
            // The matches are added rather than joined with ||, so both expressions run on every
            // line even when the first has matched.
            sink += propertyHeaderExpression().match(line).hasMatch() + blankLineExpression().match(line).hasMatch();
        });
    });
    const double readerProperties = bestOfFive(properties, [&](QIODevice &device) {
        parsePropertiesFile(device, [&](const QStringRef &, const QStringRef &, const SectionLines &lines) {
            sink += lines.size();
        });
    });
    report("properties: stream + expressions / reader", streamProperties, readerProperties);

    const double streamMarkup = bestOfFive(markup, [&](QIODevice &device) {
        streamLines(device, [&](const QString &line) {
            sink += annotationHeaderExpression().match(line).hasMatch()
                    + languageGroupHeaderExpression().match(line).hasMatch()
                    + blankLineExpression().match(line).hasMatch()
                    + commentTextLineExpression().match(line).hasMatch();
        });
    });
    // The positions and the punctuation option are ignored here; only the number of language
    // groups enters the sum.
    const double readerMarkup = bestOfFive(markup, [&](QIODevice &device) {
        parseMarkupFile(device, [&](quint64, quint64, quint64, quint64, OptionPunc,
                                    const LanguageGroups &groups) { sink += groups.size(); });
    });
    report("annotations: stream + expressions / reader", streamMarkup, readerMarkup);

    std::printf("(%d files of each kind; checksum %lld)\n", fileCount, static_cast<long long>(sink));
    return 0;
}
