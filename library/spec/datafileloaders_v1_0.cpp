#include "datafileloaders_v1_0.h"

#include "datadirlayout_v1_0.h"
#include "datafilereaders_v1_0.h"
#include "exception.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"
#include "values_v1_0.h"

#include <QVarLengthArray>

#include <algorithm>
#include <iterator>

namespace spec {
namespace v1_0 {

using namespace anon_value;

void ValueDeleter::operator()(Value *value) const
{
    if (value)
        value->valueType()->destroy(value);
}

void setEntryIds(std::vector<ParsedEntry> &entries, const KeyDecl *decl, unsigned field, quint64 id)
{
    for (ParsedEntry &entry : entries)
        setFieldNumber(entry.key.data(), decl, field, id);
}

namespace {

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

// Returns true iff `text` equals the ASCII identifier `id`.
bool equalsId(const QStringRef &text, const char *id)
{
    const QChar *c = text.unicode();
    const QChar *const end = c + text.size();
    for (; c != end; ++c, ++id) {
        if (*id == 0 || c->unicode() != uchar(*id))
            return false;
    }
    return *id == 0;
}

// Returns the position of `id` among the values of `type`, or its number of
// values when none has that id. Ids and the identifiers of a file's headers
// are ASCII, so no text is converted for the comparison. The search starts at
// `from`, where the id is likely to be, and goes round.
// REQUIRES: the ids of `type` are unique (so `from` never changes the
// answer); `from` is below their number, or 0.
quint32 enumPosition(const DeclType &type, const QStringRef &id, quint32 from = 0)
{
    const quint32 count = type.nEnumValues;
    for (quint32 step = 0; step < count; ++step) {
        const quint32 position = from + step < count ? from + step : from + step - count;
        if (equalsId(id, type.enumValues[position].id))
            return position;
    }
    return count;
}

// The number a key holds for the language of a section, 0 for none.
quint64 sectionLanguage(const QStringRef &language)
{
    if (language.isNull())
        return 0;
    const quint32 position = enumPosition(declType_LanguageId, language);
    return position == declType_LanguageId.nEnumValues ? 0 : position + 1;
}

enum class Assignment { Done, TooManyLines, NotHandled };

// Puts the lines of one file section into `value` by its class. Returns
// TooManyLines for several lines of a one-line value, NotHandled for any
// other class; the callers word the refusal only then.
Assignment assignLines(Value *value, const SectionLines &lines, bool withSex)
{
    const ValueType *type = value->valueType();
    if (type == &valueType_TextMultiline) {
        static_cast<value_TextMultiline *>(value)->text = lines.texts();
        return Assignment::Done;
    }
    const bool oneLine = type == &valueType_TextLine || (withSex && type == &valueType_PersonSex);
    if (!oneLine)
        return Assignment::NotHandled;
    if (lines.size() > 1)
        return Assignment::TooManyLines;
    if (lines.isEmpty())
        return Assignment::Done;
    if (type == &valueType_TextLine) {
        static_cast<value_TextLine *>(value)->text = lines.text(0);
    } else {
        const QStringRef &line = lines.at(0);
        static_cast<value_PersonSex *>(value)->sex = line == QLatin1String("m") ? 1 : line == QLatin1String("f") ? 2 : 0;
    }
    return Assignment::Done;
}

// The entries of one file, a later section under the same key changing the
// value an earlier one made, as a store that took each section would. A file
// has few entries, so they are found by a scan of the numbers their keys
// differ in: no index to fill, no key bytes compared, and no copy of the key
// that the next change of the key would have to undo.
class EntryBuilder
{
public:
    explicit EntryBuilder(std::vector<ParsedEntry> &entries) : _entries(entries) {}

    // Returns the value under `key`, made for it at its first use. `fields`
    // packs the fields that tell the keys of the file apart.
    // REQUIRES: keys are equal iff their `fields` are.
    Value *value(quint64 fields, const KeyEditor &key)
    {
        for (int i = 0; i < _fields.size(); ++i) {
            if (_fields[i] == fields)
                return _entries[size_t(i)].value.get();
        }
        const ValueType *type = key.valueType();
        if (!type)
            fail(QStringLiteral("error creating value: key does not map to a value"));
        if (_entries.empty())
            _entries.reserve(typicalCount);
        _entries.push_back({EntryKey(key.constData(), key.size()), ValueHolder(type->create())});
        _fields.append(fields);
        return _entries.back().value.get();
    }

private:
    // Enough for the sections of most files; more only grows the list.
    static constexpr size_t typicalCount = 16;

    std::vector<ParsedEntry> &_entries;
    QVarLengthArray<quint64, typicalCount> _fields;   // of each entry
};

// The sections of one properties file on their way into entries.
struct PropertySections
{
    EntryBuilder &builder;
    KeyEditor key;                  // the object id and fields set so far
    const PropertyTarget &target;
    quint32 lastProperty = 0;       // its section's property position; files
                                    // hold sections in property order
};

void addProperty(PropertySections &file, const QStringRef &property, const QStringRef &language,
                 const SectionLines &lines)
{
    const PropertyTarget &target = file.target;
    const auto noun = [&target] { return QString::fromLatin1(target.noun); };
    const quint32 position = enumPosition(*target.propertyEnum, property, file.lastProperty);
    if (position == target.propertyEnum->nEnumValues)
        fail(QStringLiteral("No such property for ") + noun());
    file.lastProperty = position;
    const quint64 languageValue = sectionLanguage(language);
    if (!language.isNull() && languageValue == 0)
        fail(QStringLiteral("No such language for %1 property").arg(noun()));
    file.key.setUInt(propertyField, position + 1);
    file.key.setUInt(languageField, languageValue);
    Value *value = file.builder.value(quint64(position) << 32 | languageValue, file.key);
    switch (assignLines(value, lines, target.withSex)) {
    case Assignment::Done:
        return;
    case Assignment::TooManyLines:
        fail(QStringLiteral("multiple lines of text for single-line text property for ") + noun());
    case Assignment::NotHandled:
        fail(QStringLiteral("%1 value type for %2 property not handled in spec-1.0")
                 .arg(QString::fromLatin1(target.internalErrorTag), noun()));
    }
}

void addTranslation(EntryBuilder &builder, KeyEditor &key, const QStringRef &language, const SectionLines &lines)
{
    const quint64 languageValue = sectionLanguage(language);
    if (languageValue == 0)
        fail(QStringLiteral("No such language for letter translation"));
    key.setUInt(translationLanguageField, languageValue);
    switch (assignLines(builder.value(languageValue, key), lines, false)) {
    case Assignment::Done:
        return;
    case Assignment::TooManyLines:
        fail(QStringLiteral("multiple lines of text for single-line text translation for letter"));
    case Assignment::NotHandled:
        fail(QStringLiteral("(internal error) value type for letter translation not handled in spec-1.0"));
    }
}

// Returns commentKey(0, 0, `language`), made from a copy rather than field
// by field.
EntryKey commentKeyOfLanguage(quint64 language)
{
    static const QByteArray noLanguage = commentKey(0, 0, 0);
    EntryKey key(noLanguage);
    setFieldNumber(key.data(), &keyDecl_TextComment, languageField, language);
    return key;
}

void addAnnotation(std::vector<ParsedFile::Markup> &annotations, quint64 pbegin, quint64 wbegin, quint64 pend,
                   quint64 wend, OptionPunc punc, const LanguageGroups &groups)
{
    annotations.push_back({pbegin, wbegin, pend, wend, punc, {}});
    std::vector<ParsedEntry> &comments = annotations.back().comments;
    comments.reserve(size_t(groups.size()));
    for (const LanguageGroup &group : groups) {
        const quint64 languageValue = sectionLanguage(group.language);
        if (languageValue == 0)
            fail(QStringLiteral("No such language for letter comment"));
        auto *text = static_cast<value_TextMultiline *>(valueType_TextMultiline.create());
        text->text = group.lines.texts();
        comments.push_back({commentKeyOfLanguage(languageValue), ValueHolder(text)});
    }
}

// Makes the annotation records of a parsed annotation file of record type
// `type`, appended to `content`, and returns their comment texts, keyed.
std::vector<ParsedEntry> annotationEntries(std::vector<ParsedFile::Markup> &annotations, quint8 type, quint64 letterId,
                                           const std::function<quint64()> &nextId, value_TextAnnotated &content)
{
    std::vector<ParsedEntry> entries;
    for (ParsedFile::Markup &markup : annotations) {
        Annotation annotation;
        annotation.pbegin = quint32(markup.pbegin);
        annotation.wbegin = quint32(markup.wbegin);
        annotation.pend = quint32(markup.pend);
        annotation.wend = quint32(markup.wend);
        annotation.punc = quint8(markup.punc);
        annotation.type = type;
        annotation.id = quint32(nextId());
        content.comments.append(annotation);
        setEntryIds(markup.comments, &keyDecl_TextComment, commentIdField, annotation.id);
        setEntryIds(markup.comments, &keyDecl_TextComment, letterIdField, letterId);
        std::move(markup.comments.begin(), markup.comments.end(), std::back_inserter(entries));
    }
    return entries;
}

std::vector<LetterFile> makeLetterFiles()
{
    const PropertyTarget metadata{&keyDecl_TextMetadata, &declType_TextPropertyId, false, "letter", "(internal error)"};
    std::vector<LetterFile> files{
        {layout::metadataFileName(), "Error opening letter metadata file", DataFileKind::Properties, metadataSlot,
         metadata},
        {layout::translationFileName(), "Error opening letter translation file", DataFileKind::Translation,
         translationSlot, PropertyTarget()},
        {layout::contentFileName(), "Error opening letter content file", DataFileKind::Content, contentSlot,
         PropertyTarget()}};
    for (int type = 0; type < int(declType_AnnotatedType.nEnumValues); ++type) {
        files.push_back({layout::annotationFileName(type), "Error opening letter comment file", DataFileKind::Markup,
                         type, PropertyTarget()});
    }
    return files;
}

} // namespace

const std::vector<LetterFile> &letterFiles()
{
    static const std::vector<LetterFile> files = makeLetterFiles();
    return files;
}

std::vector<ParsedEntry> letterFileEntries(ParsedFile &parsed, int slot, quint64 letterId,
                                           const std::function<quint64()> &nextId, value_TextAnnotated &content)
{
    switch (slot) {
    case metadataSlot:
        setEntryIds(parsed.entries, &keyDecl_TextMetadata, letterIdField, letterId);
        return std::move(parsed.entries);
    case translationSlot:
        setEntryIds(parsed.entries, &keyDecl_TextTranslation, letterIdField, letterId);
        return std::move(parsed.entries);
    case contentSlot:
        content.text += parsed.content;
        return {};
    default:
        return annotationEntries(parsed.annotations, quint8(slot + 1), letterId, nextId, content);
    }
}

ParsedFile parseDataFile(DataFileKind kind, const QByteArray &bytes, const PropertyTarget &target)
{
    ParsedFile parsed;
    EntryBuilder builder(parsed.entries);
    try {
        switch (kind) {
        case DataFileKind::Properties: {
            PropertySections file{builder, KeyEditor(target.objectDecl), target};
            file.key.setUInt(objectIdField, 0);
            // One pointer caught: the handler needs no memory of its own.
            parsePropertiesFile(bytes, [sections = &file](const QStringRef &property, const QStringRef &language,
                                                          const SectionLines &lines) {
                addProperty(*sections, property, language, lines);
            });
            break;
        }
        case DataFileKind::Translation: {
            KeyEditor key(&keyDecl_TextTranslation);
            key.setUInt(letterIdField, 0);
            parseTranslationFile(bytes, [&](const QStringRef &language, const SectionLines &lines) {
                addTranslation(builder, key, language, lines);
            });
            break;
        }
        case DataFileKind::Content:
            parsed.content = readContentLines(bytes);
            break;
        case DataFileKind::Markup:
            parseMarkupFile(bytes, [&](quint64 pbegin, quint64 wbegin, quint64 pend, quint64 wend, OptionPunc punc,
                                        const LanguageGroups &groups) {
                addAnnotation(parsed.annotations, pbegin, wbegin, pend, wend, punc, groups);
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
