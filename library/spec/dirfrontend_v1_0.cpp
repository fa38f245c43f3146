#include "dirfrontend_v1_0.h"

#include "base32.h"
#include "datafilereaders_v1_0.h"
#include "spec_v1_0.h"
#include "stagedfile.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace spec {
namespace v1_0 {

using namespace anon_value;

// What distinguishes the six object categories: where their files live,
// which keys hold their values, and the words of their messages.
struct ObjectCategory
{
    const char *dirName;
    const KeyDecl *classDecl;
    const KeyDecl *objectDecl;
    const DeclType *typeEnum;       // null: no type subdirectories
    const DeclType *propertyEnum;
    bool hasSex;
    const char *openError;
    const char *noun;               // names the category in messages
    const char *internalErrorTag;
};

namespace {

const ObjectCategory persons = {"person", &keyDecl_PersonClass, &keyDecl_PersonObject, nullptr,
                                &declType_PersonPropertyId, true, "Error opening person file", "person",
                                "(internal error)"};
const ObjectCategory locations = {"location", &keyDecl_LocationClass, &keyDecl_LocationObject,
                                  &declType_LocationType, &declType_LocationPropertyId, false,
                                  "Error opening location file", "location", "(internal)"};
const ObjectCategory bibliography = {"bibliography", &keyDecl_BibliographyClass, &keyDecl_BibliographyObject,
                                     &declType_BibliographyType, &declType_BibliographyPropertyId, false,
                                     "Error opening bibliography file", "bibliography", "(internal)"};
const ObjectCategory philComments = {"phil-comment", &keyDecl_PhilCommentClass, &keyDecl_PhilCommentObject,
                                     nullptr, &declType_CommentPropertyId, false,
                                     "Error opening philological comment file", "philological comment",
                                     "(internal error)"};
const ObjectCategory histComments = {"hist-comment", &keyDecl_HistCommentClass, &keyDecl_HistCommentObject,
                                     &declType_HistCommentType, &declType_CommentPropertyId, false,
                                     "Error opening historical comment file", "historical comment",
                                     "(internal error)"};
const ObjectCategory intro = {"intro", &keyDecl_IntroClass, &keyDecl_IntroObject, nullptr,
                              &declType_IntroPropertyId, false, "Error opening intro file", "intro",
                              "(internal error)"};

const char *const letterDirName = "letter";
const char *const contentFileName = "content";
const char *const metadataFileName = "metadata";
const char *const translationFileName = "translation";

// Field numbers of the keys this store builds.
constexpr unsigned classTypeField = 1;
constexpr unsigned objectIdField = 1;
constexpr unsigned propertyField = 2;
constexpr unsigned languageField = 3;
constexpr unsigned bookNumberField = 1;
constexpr unsigned letterBookIdField = 1;
constexpr unsigned letterNumberField = 2;
constexpr unsigned letterIdField = 1;
constexpr unsigned commentIdField = 2;
constexpr unsigned translationLanguageField = 2;

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

QString latin1(const char *text) { return QString::fromLatin1(text); }

// Returns the name field of a class key: its last field.
unsigned nameField(const KeyDecl *classDecl) { return classDecl->nFields - 1; }

bool isSymLink(const QDir &dir, const QString &entry) { return QFileInfo(dir.filePath(entry)).isSymLink(); }

// Moves `dir` one level down into `component`, creating it when asked.
// Returns false iff it does not exist (or is a symbolic link) and `create`
// is false. A symbolic link is never entered: what it points to lies outside
// the data directory.
bool enterOne(QDir &dir, const QString &component, bool create, const char *createError, const char *enterError)
{
    if (isSymLink(dir, component)) {
        if (create)
            fail(enterError);
        return false;
    }
    if (dir.cd(component))
        return true;
    if (!create)
        return false;
    if (!dir.mkdir(component))
        fail(createError);
    if (!dir.cd(component))
        fail(enterError);
    return true;
}

// Returns the directory number written as `name`, or throws `error`.
// Numbers are 32 bits wide in keys; a wider one would collide with another.
quint64 directoryNumber(const QString &name, const char *error)
{
    bool ok = false;
    const quint64 number = name.toULongLong(&ok, 10);
    if (!ok || number > 0xffffffffu)
        fail(error);
    return number;
}

QStringList subdirectories(const QDir &dir)
{
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
}

// Appends `text` as lines behind `prefix`, one line per line of the text, so
// that a line break inside an element never makes a line without its prefix.
void appendLines(QByteArray &out, const char *prefix, const QString &text)
{
    int start = 0;
    for (;;) {
        const int lf = text.indexOf(QLatin1Char('\n'), start);
        int end = lf < 0 ? text.size() : lf;
        if (lf > start && text.at(lf - 1) == QLatin1Char('\r'))
            --end;
        out += prefix;
        out += text.midRef(start, end - start).toUtf8();
        out += '\n';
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
    return {latin1(enumIdAt(&declType_OptionSex, qint64(enumPosition(&declType_OptionSex, sex))))};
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

const value_ObjectRef *objectRef(const Value *value)
{
    const auto *ref = dynamic_cast<const value_ObjectRef *>(value);
    if (!ref)
        fail("invalid value type requested");
    if (ref->id == 0)
        fail("invalid object id");
    return ref;
}

quint64 languageKeyValue(const QString &language)
{
    return language.isNull() ? 0 : languageIdKeyValue(language);
}

} // namespace

DirFrontend::DirFrontend(const QDir &dir)
    : AbstractDirFrontend(&spec::v1_0::metaSpec, dir)
{
}

DirFrontend::~DirFrontend() = default;

// ---------------------------------------------------------------------------
// Directories

QDir DirFrontend::enterCategoryDir(const QString &name, bool &create) const
{
    return enterCategoryDirs(QStringList{name}, create);
}

QDir DirFrontend::enterCategoryDirs(const QStringList &names, bool &create) const
{
    QDir d = dir();
    for (const QString &name : names) {
        if (!enterOne(d, name, create, "Error creating category subdir", "Error entering category subdir")) {
            create = false;
            return d;
        }
    }
    create = true;
    return d;
}

QDir DirFrontend::enterLetterDir(quint64 book, quint64 letter, bool &create) const
{
    QDir d = dir();
    const bool reached =
        enterOne(d, latin1(letterDirName), create, "Error creating letter subdir", "Error entering letter subdir")
        && enterOne(d, QStringLiteral("%1").arg(book), create, "Error creating book subdir", "Error entering book subdir")
        && enterOne(d, QStringLiteral("%1").arg(letter), create, "Error creating letter subdir", "Error entering letter subdir");
    create = reached;
    return d;
}

// ---------------------------------------------------------------------------
// Loading

void DirFrontend::loadAll()
{
    loadPersons();
    loadLocations();
    loadBibliography();
    loadLetters();
    loadPhilComments();
    loadHistComments();
    loadIntro();
}

void DirFrontend::loadPersons() { loadObjects(persons); }
void DirFrontend::loadLocations() { loadObjects(locations); }
void DirFrontend::loadBibliography() { loadObjects(bibliography); }
void DirFrontend::loadPhilComments() { loadObjects(philComments); }
void DirFrontend::loadHistComments() { loadObjects(histComments); }
void DirFrontend::loadIntro() { loadObjects(intro); }

void DirFrontend::loadObjects(const ObjectCategory &category)
{
    const QString categoryDir = latin1(category.dirName);
    if (!category.typeEnum) {
        bool reached = false;
        const QDir d = enterCategoryDir(categoryDir, reached);
        if (reached)
            loadObjectFiles(category, d, -1);
        return;
    }
    for (quint32 type = 0; type < category.typeEnum->nEnumValues; ++type) {
        bool reached = false;
        const QDir d = enterCategoryDirs({categoryDir, latin1(category.typeEnum->enumValues[type].id)}, reached);
        if (reached)
            loadObjectFiles(category, d, int(type));
    }
}

namespace {

// Puts the lines of one file section into `value` by its class. `tooManyLines`
// refuses several lines for a one-line value, `notHandled` any other class.
void assignLines(Value *value, const QStringList &lines, bool withSex, const QString &tooManyLines,
                 const QString &notHandled)
{
    const ValueType *type = value->valueType();
    if (type == &valueType_TextMultiline) {
        static_cast<value_TextMultiline *>(value)->text = lines;
        return;
    }
    const bool oneLine = type == &valueType_TextLine || (withSex && type == &valueType_PersonSex);
    if (!oneLine)
        fail(notHandled);
    if (lines.size() > 1)
        fail(tooManyLines);
    if (lines.isEmpty())
        return;
    const QString &line = lines.first();
    if (type == &valueType_TextLine)
        static_cast<value_TextLine *>(value)->text = line;
    else
        static_cast<value_PersonSex *>(value)->sex = line == QLatin1String("m") ? 1 : line == QLatin1String("f") ? 2 : 0;
}

// Stores one section of a properties file under `key`, whose id field is set.
void storeProperty(SyncFrontend &store, KeyEditor &key, const DeclType *propertyEnum, bool withSex,
                   const QString &noun, const char *internalErrorTag, const QString &property,
                   const QString &language, const QStringList &lines)
{
    const QByteArray propertyUtf8 = property.toUtf8();
    quint32 position = 0;
    while (position < propertyEnum->nEnumValues && propertyUtf8 != propertyEnum->enumValues[position].id)
        ++position;
    if (position == propertyEnum->nEnumValues)
        fail(QStringLiteral("No such property for ") + noun);
    const quint64 languageValue = languageKeyValue(language);
    if (!language.isNull() && languageValue == 0)
        fail(QStringLiteral("No such language for %1 property").arg(noun));
    key.setUInt(propertyField, position + 1);
    key.setUInt(languageField, languageValue);
    assignLines(store.value(key.bytes(), true), lines, withSex,
                QStringLiteral("multiple lines of text for single-line text property for ") + noun,
                QStringLiteral("%1 value type for %2 property not handled in spec-1.0").arg(latin1(internalErrorTag), noun));
}

// Opens a file of the data directory for reading. Returns false iff it does
// not exist; throws `openError` when it exists but cannot be read, or is a
// symbolic link, so that nothing is loaded empty and later saved over.
bool openExisting(QFile &file, const char *openError)
{
    const QFileInfo info(file.fileName());
    if (!info.exists() && !info.isSymLink())
        return false;
    if (info.isSymLink() || info.isDir() || !file.open(QIODevice::ReadOnly))
        fail(openError);
    return true;
}

} // namespace

void DirFrontend::loadObjectFiles(const ObjectCategory &category, const QDir &d, int type)
{
    KeyEditor classKey(category.classDecl);
    if (type >= 0)
        classKey.setUInt(classTypeField, quint64(type) + 1);
    KeyEditor objectKey(category.objectDecl);
    const QString noun = latin1(category.noun);
    for (const QString &fileName : d.entryList(QDir::Files | QDir::NoSymLinks)) {
        QFile file(d.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            fail(category.openError);
        const quint64 id = acquireId(&declType_ObjectId);
        classKey.setString(nameField(category.classDecl), fromBase32(fileName));
        typedValue<value_ObjectRef>(classKey.bytes(), true)->id = quint32(id);
        objectKey.setUInt(objectIdField, id);
        parsePropertiesFile(file, [&](const QString &property, const QString &language, const QStringList &lines) {
            storeProperty(*this, objectKey, category.propertyEnum, category.hasSex, noun, category.internalErrorTag,
                          property, language, lines);
        });
    }
}

void DirFrontend::loadLetters()
{
    bool reached = false;
    const QDir letterRoot = enterCategoryDir(latin1(letterDirName), reached);
    if (!reached)
        return;
    KeyEditor bookKey(&keyDecl_TextBook);
    KeyEditor letterKey(&keyDecl_TextLetter);
    for (const QString &bookName : subdirectories(letterRoot)) {
        const quint64 book = directoryNumber(bookName, "invalid book: directory is not a valid number");
        QDir bookDir = letterRoot;
        if (!bookDir.cd(bookName))
            fail("error descending into book directory");
        const quint64 bookId = acquireId(&declType_ObjectId);
        dirNumbers.insert(bookId, book);
        bookKey.setUInt(bookNumberField, book);
        letterKey.setUInt(letterBookIdField, bookId);
        typedValue<value_ObjectRef>(bookKey.bytes(), true)->id = quint32(bookId);
        for (const QString &letterName : subdirectories(bookDir)) {
            const quint64 letter = directoryNumber(letterName, "invalid letter: directory is not a valid number");
            const quint64 letterId = acquireId(&declType_ObjectId);
            dirNumbers.insert(letterId, letter);
            QDir letterDir = bookDir;
            if (!letterDir.cd(letterName))
                fail("error descending into letter directory");
            letterKey.setUInt(letterNumberField, letter);
            typedValue<value_ObjectRef>(letterKey.bytes(), true)->id = quint32(letterId);
            _letterDirs.insert(letterId, letterDir.absolutePath());
            loadLetter(letterDir, letterId);
        }
    }
}

void DirFrontend::loadLetter(const QDir &letterDir, quint64 letterId)
{
    KeyEditor metadataKey(&keyDecl_TextMetadata);
    metadataKey.setUInt(letterIdField, letterId);
    QFile metadata(letterDir.filePath(latin1(metadataFileName)));
    if (openExisting(metadata, "Error opening letter metadata file")) {
        const QString noun = QStringLiteral("letter");
        parsePropertiesFile(metadata, [&](const QString &property, const QString &language, const QStringList &lines) {
            storeProperty(*this, metadataKey, &declType_TextPropertyId, false, noun, "(internal error)", property,
                          language, lines);
        });
    }

    KeyEditor translationKey(&keyDecl_TextTranslation);
    translationKey.setUInt(letterIdField, letterId);
    QFile translation(letterDir.filePath(latin1(translationFileName)));
    if (openExisting(translation, "Error opening letter translation file")) {
        parseTranslationFile(translation, [&](const QString &language, const QStringList &lines) {
            const quint64 languageValue = languageKeyValue(language);
            if (languageValue == 0)
                fail("No such language for letter translation");
            translationKey.setUInt(translationLanguageField, languageValue);
            assignLines(value(translationKey.bytes(), true), lines, false,
                        QStringLiteral("multiple lines of text for single-line text translation for letter"),
                        QStringLiteral("(internal error) value type for letter translation not handled in spec-1.0"));
        });
    }

    KeyEditor contentKey(&keyDecl_TextContent);
    contentKey.setUInt(letterIdField, letterId);
    value_TextAnnotated *content = typedValue<value_TextAnnotated>(contentKey.bytes(), true);
    QFile contentFile(letterDir.filePath(latin1(contentFileName)));
    if (openExisting(contentFile, "Error opening letter content file"))
        content->text += readContentLines(contentFile);

    KeyEditor commentKey(&keyDecl_TextComment);
    commentKey.setUInt(letterIdField, letterId);
    for (quint32 type = 0; type < declType_AnnotatedType.nEnumValues; ++type) {
        QFile file(letterDir.filePath(latin1(declType_AnnotatedType.enumValues[type].id)));
        if (!openExisting(file, "Error opening letter comment file"))
            continue;
        parseMarkupFile(file, [&](quint64 pbegin, quint64 wbegin, quint64 pend, quint64 wend, OptionPunc punc,
                                  const QMap<QString, QStringList> &groups) {
            Annotation annotation;
            annotation.pbegin = quint32(pbegin);
            annotation.wbegin = quint32(wbegin);
            annotation.pend = quint32(pend);
            annotation.wend = quint32(wend);
            annotation.punc = quint8(punc);
            annotation.type = quint8(type + 1);
            annotation.id = quint32(acquireId(&declType_ObjectId));
            content->comments.append(annotation);
            for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
                const quint64 languageValue = languageKeyValue(group.key());
                if (languageValue == 0)
                    fail("No such language for letter comment");
                commentKey.setUInt(commentIdField, annotation.id);
                commentKey.setUInt(languageField, languageValue);
                typedValue<value_TextMultiline>(commentKey.bytes(), true)->text = group.value();
            }
        });
    }
    std::stable_sort(content->comments.begin(), content->comments.end(), annotationLess);
}

// ---------------------------------------------------------------------------
// Writing

QByteArray DirFrontend::propertiesFileBytes(const KeyDecl *objectDecl, quint64 id, bool withSex) const
{
    KeyEditor prefix(objectDecl);
    prefix.setUInt(objectIdField, id);
    const QByteArray prefixBytes = prefix.bytes();
    const DeclType *propertyEnum = objectDecl->fields[propertyField].type;
    QByteArray out;
    const int end = prefixEnd(prefixBytes);
    for (int rank = lowerBound(prefixBytes); rank < end; ++rank) {
        const KeyEditor key(metaSpec, keyAt(rank));
        const quint64 property = enumPosition(propertyEnum, key.getUInt(propertyField));
        out += propertyEnum->enumValues[property].id;
        const quint64 language = key.getUInt(languageField);
        if (language != 0) {
            out += " [";
            out += enumId(toLanguageId(language));
            out += ']';
        }
        out += ":\n";
        for (const QString &line : linesOf(valueAt(rank), withSex))
            appendLines(out, "\t", line);
    }
    return out;
}

void DirFrontend::writeObject(const ObjectCategory &category, int type, const QString &name, quint64 id)
{
    if (id == 0)
        fail("invalid object id");
    const QString fileName = toBase32(name);
    // An empty name would name the category directory itself.
    if (fileName.isEmpty())
        fail("Error opening object file");
    const QByteArray bytes = propertiesFileBytes(category.objectDecl, id, category.hasSex);
    bool create = true;
    const QDir d = category.typeEnum
        ? enterCategoryDirs({latin1(category.dirName), latin1(enumIdAt(category.typeEnum, type))}, create)
        : enterCategoryDir(latin1(category.dirName), create);
    StagedFile file(d, fileName);
    file.stage(bytes, "Error opening object file", "Error writing object file");
    file.commit("Error writing object file");
}

void DirFrontend::writePerson(const QString &name, quint64 id) { writeObject(persons, -1, name, id); }
void DirFrontend::writeLocation(int type, const QString &name, quint64 id) { writeObject(locations, type, name, id); }
void DirFrontend::writeBibliography(int type, const QString &name, quint64 id) { writeObject(bibliography, type, name, id); }
void DirFrontend::writePhilComment(const QString &name, quint64 id) { writeObject(philComments, -1, name, id); }
void DirFrontend::writeHistComment(int type, const QString &name, quint64 id) { writeObject(histComments, type, name, id); }
void DirFrontend::writeIntro(const QString &name, quint64 id) { writeObject(intro, -1, name, id); }

QByteArray DirFrontend::translationFileBytes(quint64 letterId) const
{
    KeyEditor prefix(&keyDecl_TextTranslation);
    prefix.setUInt(letterIdField, letterId);
    const QByteArray prefixBytes = prefix.bytes();
    QByteArray out;
    const int end = prefixEnd(prefixBytes);
    for (int rank = lowerBound(prefixBytes); rank < end; ++rank) {
        const KeyEditor key(metaSpec, keyAt(rank));
        const quint64 language = key.getUInt(translationLanguageField);
        if (language == 0)
            fail("Invalid or missing language in translation");
        out += '[';
        out += enumId(toLanguageId(language));
        out += "]:\n";
        appendSectionLines(out, "\t", linesOf(valueAt(rank), false));
    }
    return out;
}

QByteArray DirFrontend::commentGroupBytes(quint64 letterId, quint32 annotationId) const
{
    KeyEditor prefix(&keyDecl_TextComment);
    prefix.setUInt(letterIdField, letterId);
    prefix.setUInt(commentIdField, annotationId);
    const QByteArray prefixBytes = prefix.bytes();
    QByteArray out;
    const int end = prefixEnd(prefixBytes);
    for (int rank = lowerBound(prefixBytes); rank < end; ++rank) {
        const KeyEditor key(metaSpec, keyAt(rank));
        const LanguageId language = toLanguageId(key.getUInt(languageField));
        const auto *comment = dynamic_cast<const value_TextMultiline *>(valueAt(rank));
        if (!comment)
            fail("invalid value type requested");
        out += "\t[";
        out += enumId(language);
        out += "]\n";
        appendSectionLines(out, "\t\t", comment->text);
    }
    return out;
}

QByteArray DirFrontend::annotationFileBytes(quint64 letterId, const QList<Annotation> &annotations, int type) const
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
        out += commentGroupBytes(letterId, a.id);
    }
    return out;
}

void DirFrontend::writeLetter(quint64 book, quint64 letter, quint64 letterId)
{
    if (letterId == 0)
        fail("invalid object id");
    KeyEditor contentKey(&keyDecl_TextContent);
    contentKey.setUInt(letterIdField, letterId);
    auto *content = dynamic_cast<value_TextAnnotated *>(value(contentKey.bytes(), false));
    if (!content)
        fail("invalid value type requested");
    for (const Annotation &a : content->comments)
        enumPosition(&declType_AnnotatedType, a.type);
    std::stable_sort(content->comments.begin(), content->comments.end(), annotationLess);

    // Every file's bytes exist before the disk is touched.
    QByteArray contentBytes;
    for (const QString &line : content->text)
        appendLines(contentBytes, "", line);
    struct Planned
    {
        QString name;
        QByteArray bytes;
        const char *openError;
        const char *writeError;
    };
    QVector<Planned> planned = {
        {latin1(contentFileName), contentBytes, "Error opening letter content file", "Error writing letter content file"},
        {latin1(metadataFileName), propertiesFileBytes(&keyDecl_TextMetadata, letterId, false),
         "Error opening letter metadata file", "Error writing letter metadata file"},
        {latin1(translationFileName), translationFileBytes(letterId), "Error opening letter translation file",
         "Error writing letter translation file"},
    };
    for (quint32 type = 0; type < declType_AnnotatedType.nEnumValues; ++type) {
        planned.append({latin1(declType_AnnotatedType.enumValues[type].id),
                        annotationFileBytes(letterId, content->comments, int(type + 1)),
                        "Error opening letter comment file", "Error writing letter comment file"});
    }

    bool create = true;
    const QDir letterDir = enterLetterDir(book, letter, create);
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (const Planned &p : planned) {
        staged.push_back(std::make_unique<StagedFile>(letterDir, p.name));
        staged.back()->stage(p.bytes, p.openError, p.writeError);
    }
    for (int i = 0; i < planned.size(); ++i)
        staged[size_t(i)]->commit(planned[i].writeError);
    _letterDirs.insert(letterId, letterDir.absolutePath());
}

quint64 DirFrontend::bookNumber(quint64 bookId)
{
    const auto known = dirNumbers.constFind(bookId);
    if (known != dirNumbers.cend())
        return known.value();
    // A book added since the load is known by its key.
    KeyEditor prefix(&keyDecl_TextBook);
    const QByteArray prefixBytes = prefix.bytes();
    const int end = prefixEnd(prefixBytes);
    for (int rank = lowerBound(prefixBytes); rank < end; ++rank) {
        const auto *ref = dynamic_cast<const value_ObjectRef *>(valueAt(rank));
        if (ref && ref->id == bookId) {
            const quint64 number = KeyEditor(metaSpec, keyAt(rank)).getUInt(bookNumberField);
            dirNumbers.insert(bookId, number);
            return number;
        }
    }
    fail("invalid book: no directory for book id");
}

void DirFrontend::writeValue(const QByteArray &key, const Value *value)
{
    const KeyEditor k(metaSpec, key);
    const KeyDecl *decl = k.decl();
    if (decl == &keyDecl_PersonClass)
        writePerson(k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_LocationClass)
        writeLocation(k.typedGetEnum<LocationType>(decl, classTypeField), k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_BibliographyClass)
        writeBibliography(k.typedGetEnum<BibliographyType>(decl, classTypeField), k.typedGetString(decl),
                          objectRef(value)->id);
    else if (decl == &keyDecl_PhilCommentClass)
        writePhilComment(k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_HistCommentClass)
        writeHistComment(k.typedGetEnum<HistCommentType>(decl, classTypeField), k.typedGetString(decl),
                         objectRef(value)->id);
    else if (decl == &keyDecl_IntroClass)
        writeIntro(k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_TextBook)
        dirNumbers.insert(objectRef(value)->id, k.getUInt(bookNumberField));
    else if (decl == &keyDecl_TextLetter) {
        const quint64 letterId = objectRef(value)->id;
        const quint64 letter = k.typedGetUInt(decl, letterNumberField);
        writeLetter(bookNumber(k.typedGetUInt(decl, letterBookIdField)), letter, letterId);
        dirNumbers.insert(letterId, letter);
    }
}

// ---------------------------------------------------------------------------
// Removing

namespace {

// Removes `fileName` in `d`; a missing file is no error, one that is still
// there afterwards is.
void removeFile(const QDir &d, const QString &fileName, const char *error)
{
    const QString path = d.filePath(fileName);
    QFile::remove(path);
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        fail(error);
}

} // namespace

void DirFrontend::removeObjectFile(const ObjectCategory &category, const KeyEditor &key)
{
    const QString fileName = toBase32(key.typedGetString(category.classDecl));
    if (fileName.isEmpty())
        return;
    bool reached = false;
    const QDir d = category.typeEnum
        ? enterCategoryDirs({latin1(category.dirName),
                             latin1(enumIdAt(category.typeEnum, qint64(enumPosition(category.typeEnum, key.getUInt(classTypeField)))))},
                            reached)
        : enterCategoryDir(latin1(category.dirName), reached);
    if (reached)
        removeFile(d, fileName, "Error removing object file");
}

void DirFrontend::removeLetterFiles(const KeyEditor &key, const Value *value)
{
    const quint64 letterId = objectRef(value)->id;
    // The files live where the key says: a renumbered letter has already been
    // written under its new number when its old files go.
    const quint64 book = bookNumber(key.typedGetUInt(&keyDecl_TextLetter, letterBookIdField));
    const quint64 letter = key.typedGetUInt(&keyDecl_TextLetter, letterNumberField);
    const bool moving = this->value(key.bytes(), false) != value;
    if (!moving)
        dirNumbers.remove(letterId);
    bool reached = false;
    QDir letterDir = enterLetterDir(book, letter, reached);
    if (!reached)
        return;
    if (moving && _letterDirs.value(letterId) == letterDir.absolutePath())
        return;
    if (!moving)
        _letterDirs.remove(letterId);
    QStringList names = {latin1(contentFileName), latin1(metadataFileName), latin1(translationFileName)};
    for (quint32 type = 0; type < declType_AnnotatedType.nEnumValues; ++type)
        names << latin1(declType_AnnotatedType.enumValues[type].id);
    for (const QString &name : names)
        removeFile(letterDir, name, "Error removing letter file");
    const QString letterDirName = letterDir.dirName();
    letterDir.cdUp();
    letterDir.rmdir(letterDirName);
}

void DirFrontend::removeFiles(const QByteArray &key, const Value *value)
{
    const KeyEditor k(metaSpec, key);
    const KeyDecl *decl = k.decl();
    for (const ObjectCategory *category : {&persons, &locations, &bibliography, &philComments, &histComments, &intro}) {
        if (decl == category->classDecl) {
            removeObjectFile(*category, k);
            return;
        }
    }
    if (decl == &keyDecl_TextLetter)
        removeLetterFiles(k, value);
}

// ---------------------------------------------------------------------------
// Saving everything

void DirFrontend::saveObjects(const ObjectCategory &category)
{
    const QByteArray prefix = KeyEditor(category.classDecl).bytes();
    const int first = lowerBound(prefix);
    const int end = prefixEnd(prefix);
    for (int rank = first; rank < end; ++rank) {
        const KeyEditor key(metaSpec, keyAt(rank));
        const int type = category.typeEnum
            ? int(enumPosition(category.typeEnum, key.getUInt(classTypeField)))
            : -1;
        writeObject(category, type, key.getString(nameField(category.classDecl)), objectRef(valueAt(rank))->id);
    }
}

void DirFrontend::saveLetters()
{
    const QByteArray bookPrefix = KeyEditor(&keyDecl_TextBook).bytes();
    const int bookEnd = prefixEnd(bookPrefix);
    for (int bookRank = lowerBound(bookPrefix); bookRank < bookEnd; ++bookRank) {
        const quint64 book = KeyEditor(metaSpec, keyAt(bookRank)).getUInt(bookNumberField);
        const quint64 bookId = objectRef(valueAt(bookRank))->id;
        KeyEditor letterPrefix(&keyDecl_TextLetter);
        letterPrefix.setUInt(letterBookIdField, bookId);
        const QByteArray prefix = letterPrefix.bytes();
        const int end = prefixEnd(prefix);
        for (int rank = lowerBound(prefix); rank < end; ++rank) {
            const quint64 letter = KeyEditor(metaSpec, keyAt(rank)).getUInt(letterNumberField);
            writeLetter(book, letter, objectRef(valueAt(rank))->id);
        }
    }
}

void DirFrontend::saveAll()
{
    saveObjects(persons);
    saveObjects(locations);
    saveObjects(bibliography);
    saveObjects(philComments);
    saveObjects(histComments);
    saveLetters();
    saveObjects(intro);
}

} // namespace v1_0
} // namespace spec
