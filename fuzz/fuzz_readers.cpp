// Fuzzes the readers of the data files: the first byte chooses the reader
// (properties, translation, annotation or content), the rest is the file.
// A refused file (FrontendException) is a fine outcome; any other exception,
// a crash or a sanitizer report is a finding, and so is a reader that hands
// out what its contract rules out.
#include "datafilereaders_v1_0.h"
#include "exception.h"
#include "fuzzsupport.h"
#include "linereader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace spec::v1_0;
using fuzzsupport::FileKind;

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

void readFile(FileKind kind, const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    switch (kind) {
    case FileKind::Properties:
        parsePropertiesFile(device, [](const QStringRef &property, const QStringRef &, const SectionLines &) {
            if (property.isEmpty())
                finding("a properties section without a property");
        });
        break;
    case FileKind::Translation:
        parseTranslationFile(device, [](const QStringRef &, const SectionLines &lines) {
            if (lines.isEmpty())
                finding("a translation section without lines");
        });
        break;
    case FileKind::Markup:
        parseMarkupFile(device, [](quint64 pbegin, quint64 wbegin, quint64 pend, quint64 wend, OptionPunc punc,
                                   const LanguageGroups &groups) {
            for (int i = 1; i < groups.size(); ++i) {
                if (!(groups[i - 1].language < groups[i].language))
                    finding("annotation groups out of language order, or a language twice");
            }
            if ((pbegin | wbegin | pend | wend) > 0xffffffffu)
                finding("an annotation number wider than 32 bits");
            if (punc != OptionPunc_unset && punc != OptionPunc_include && punc != OptionPunc_exclude)
                finding("an annotation with a punctuation option out of range");
        });
        break;
    case FileKind::Content: {
        const QStringList lines = readContentLines(device);
        QStringList expected;
        LineReader reader(bytes);
        QString line;
        while (reader.readLine(&line))
            expected.append(line);
        if (lines != expected)
            finding("content lines differ from the file's lines");
        break;
    }
    case FileKind::Count:
        break;
    }
    if (!device.atEnd())
        finding("the reader left bytes on the device");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto kind = FileKind(data[0] % unsigned(FileKind::Count));
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    try {
        readFile(kind, bytes);
    } catch (const FrontendException &) {
        // A refused file is what the readers promise for malformed input.
    }
    return 0;
}
