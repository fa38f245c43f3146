#include "datafileloaders_v1_0.h"

#include "datafilereaders_v1_0.h"
#include "exception.h"

#include <QBuffer>

namespace spec {
namespace v1_0 {

ParsedFile parseDataFile(DataFileKind kind, const QByteArray &bytes)
{
    ParsedFile parsed;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    try {
        switch (kind) {
        case DataFileKind::Properties:
            parsePropertiesFile(buffer, [&](const QString &property, const QString &language, const QStringList &lines) {
                parsed.sections.push_back({property, language, lines});
            });
            break;
        case DataFileKind::Translation:
            parseTranslationFile(buffer, [&](const QString &language, const QStringList &lines) {
                parsed.sections.push_back({QString(), language, lines});
            });
            break;
        case DataFileKind::Content:
            parsed.content = readContentLines(buffer);
            break;
        case DataFileKind::Markup:
            parseMarkupFile(buffer, [&](quint64 pbegin, quint64 wbegin, quint64 pend, quint64 wend, OptionPunc punc,
                                        const QMap<QString, QStringList> &groups) {
                parsed.annotations.push_back({pbegin, wbegin, pend, wend, punc, groups});
            });
            break;
        }
    } catch (const Exception &) {
        parsed.refusal = std::current_exception();
    }
    return parsed;
}

} // namespace v1_0
} // namespace spec
