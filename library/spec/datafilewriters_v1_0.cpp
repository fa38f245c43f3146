#include "datafilewriters_v1_0.h"

#include "enums_v1_0.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"

namespace spec {
namespace v1_0 {

using namespace anon_value;

namespace {

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

// Appends `text` as lines behind `prefix`, one line per line of the text, so
// that a line break inside an element never makes a line without its prefix.
// A line ending in "\r" ends in "\r\n": the readers take one "\r" before the
// "\n" as part of the line end, and the line keeps its own.
void appendLines(QByteArray &out, const char *prefix, const QString &text)
{
    int start = 0;
    for (;;) {
        const int lf = text.indexOf(QLatin1Char('\n'), start);
        int end = lf < 0 ? text.size() : lf;
        if (lf > start && text.at(lf - 1) == QLatin1Char('\r'))
            --end;
        const QStringRef line = text.midRef(start, end - start);
        out += prefix;
        out += line.toUtf8();
        out += line.endsWith(QLatin1Char('\r')) ? "\r\n" : "\n";
        if (lf < 0)
            return;
        start = lf + 1;
    }
}

// A one-line value keeps its words when it holds line breaks: each becomes a blank.
QString singleLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return text;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// Returns the lines a value is written as: a one-line text as exactly one
// line, a multi-line text as its lines, a set sex as its identifier.
QStringList linesOf(const Value *value, bool withSex)
{
    const ValueType *type = value ? value->valueType() : nullptr;
    if (type == &valueType_TextLine)
        return {singleLine(static_cast<const value_TextLine *>(value)->text)};
    if (type == &valueType_TextMultiline)
        return static_cast<const value_TextMultiline *>(value)->text;
    if (!withSex || type != &valueType_PersonSex)
        fail("invalid value type requested");
    const quint8 sex = static_cast<const value_PersonSex *>(value)->sex;
    if (sex == 0)
        return {};
    return {QString::fromLatin1(enumIdAt(&declType_OptionSex, qint64(enumPosition(&declType_OptionSex, sex))))};
}

bool isBlankText(const QString &line)
{
    for (const QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Appends the lines of a translation section or a comment group. Their
// readers carry blank lines over to the next section or group, so trailing
// lines the reader takes as blank would move there on reload; they carry
// nothing and are left out.
void appendSectionLines(QByteArray &out, const char *prefix, const QStringList &lines)
{
    int kept = lines.size();
    while (kept > 0 && isBlankText(lines.at(kept - 1)))
        --kept;
    for (int i = 0; i < kept; ++i)
        appendLines(out, prefix, lines.at(i));
}

QByteArray commentGroupBytes(const SyncFrontend &store, quint64 letterId, quint32 annotationId)
{
    QByteArray out;
    store.forEachWithPrefix(annotationPrefix(letterId, annotationId), [&](int, const QByteArray &bytes, Value *value) {
        const KeyEditor key(store.metaSpec, bytes);
        const LanguageId language = toLanguageId(key.getUInt(languageField));
        const auto *comment = dynamic_cast<const value_TextMultiline *>(value);
        if (!comment)
            fail("invalid value type requested");
        out += "\t[";
        out += enumId(language);
        out += "]\n";
        appendSectionLines(out, "\t\t", comment->text);
    });
    return out;
}

} // namespace

QByteArray propertiesFileBytes(const SyncFrontend &store, const KeyDecl *objectDecl, quint64 id, bool withSex)
{
    const DeclType *propertyEnum = objectDecl->fields[propertyField].type;
    QByteArray out;
    store.forEachWithPrefix(idPrefix(objectDecl, id), [&](int, const QByteArray &bytes, Value *value) {
        const KeyEditor key(store.metaSpec, bytes);
        const quint64 property = enumPosition(propertyEnum, key.getUInt(propertyField));
        out += propertyEnum->enumValues[property].id;
        const quint64 language = key.getUInt(languageField);
        if (language != 0) {
            out += " [";
            out += enumId(toLanguageId(language));
            out += ']';
        }
        out += ":\n";
        for (const QString &line : linesOf(value, withSex))
            appendLines(out, "\t", line);
    });
    return out;
}

QByteArray translationFileBytes(const SyncFrontend &store, quint64 letterId)
{
    QByteArray out;
    store.forEachWithPrefix(idPrefix(&keyDecl_TextTranslation, letterId), [&](int, const QByteArray &bytes, Value *value) {
        const KeyEditor key(store.metaSpec, bytes);
        const quint64 language = key.getUInt(translationLanguageField);
        if (language == 0)
            fail("Invalid or missing language in translation");
        out += '[';
        out += enumId(toLanguageId(language));
        out += "]:\n";
        appendSectionLines(out, "\t", linesOf(value, false));
    });
    return out;
}

QByteArray annotationFileBytes(const SyncFrontend &store, quint64 letterId, const QList<Annotation> &annotations,
                               int type)
{
    QByteArray out;
    for (const Annotation &a : annotations) {
        if (a.type != type)
            continue;
        out += "@p" + QByteArray::number(a.pbegin) + 'w' + QByteArray::number(a.wbegin);
        if (a.pend != a.pbegin || a.wend != a.wbegin)
            out += "-p" + QByteArray::number(a.pend) + 'w' + QByteArray::number(a.wend);
        if (a.punc == OptionPunc_include)
            out += '|';
        else if (a.punc == OptionPunc_exclude)
            out += "|.";
        out += ":\n";
        out += commentGroupBytes(store, letterId, a.id);
    }
    return out;
}

QByteArray contentFileBytes(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        appendLines(out, "", line);
    return out;
}

} // namespace v1_0
} // namespace spec
