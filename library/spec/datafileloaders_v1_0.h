// The loaders of the data files of schema 1.0: what turns a file's bytes
// into store entries. Parsing runs on any thread and touches no store: a
// file's bytes become a ParsedFile holding finished entries (keys and
// values) whose id fields are still 0, because ids are handed out only when
// the directory store takes the file, in the order a sequential load would
// have met it; the store then writes the ids into the keys and takes the
// values over.
//
// A ParsedFile holds what the reader and the checks of its sections let
// through, and the first refusal, so that the store meets both in the order
// a load that stored each section as it was read would have.
#pragma once

#include "enums_v1_0.h"
#include "entrykey.h"
#include "spec.h"
#include "value.h"
#include "values_v1_0.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace spec {
namespace v1_0 {

enum class DataFileKind {
    Properties,     // an object's file, a letter's "metadata"
    Translation,    // a letter's "translation"
    Content,        // a letter's "content"
    Markup          // one of a letter's five annotation files
};

// Where the sections of a properties file go and how its refusals name it.
struct PropertyTarget
{
    const KeyDecl *objectDecl = nullptr;    // the property keys: id, property, language
    const DeclType *propertyEnum = nullptr;
    bool withSex = false;                   // a person's "sex" section
    const char *noun = "";                  // names the object kind in refusals
    const char *internalErrorTag = "";
};

struct ValueDeleter
{
    void operator()(Value *value) const;
};
using ValueHolder = std::unique_ptr<Value, ValueDeleter>;

// One store entry of a file: its key, id fields 0, and its value.
struct ParsedEntry
{
    EntryKey key;
    ValueHolder value;
};

struct ParsedFile
{
    struct Markup
    {
        quint64 pbegin = 0;
        quint64 wbegin = 0;
        quint64 pend = 0;
        quint64 wend = 0;
        OptionPunc punc = OptionPunc(0);
        std::vector<ParsedEntry> comments;  // text-comment keys: letter and annotation id 0
    };

    std::vector<ParsedEntry> entries;   // Properties and Translation
    std::vector<Markup> annotations;    // Markup
    QStringList content;                // Content
    std::exception_ptr refusal;         // the first refusal, met after the above

    // Throws the refusal, if there was one.
    void rethrowRefusal() const
    {
        if (refusal)
            std::rethrow_exception(refusal);
    }
};

// Returns the entries of `bytes` read as a file of `kind`; `target` says
// where a properties file's sections go. Never throws for what the bytes
// hold: the first refusal is kept in the result.
ParsedFile parseDataFile(DataFileKind kind, const QByteArray &bytes, const PropertyTarget &target = PropertyTarget());

// Writes `id` into the field `field` of the key (of `decl`) of every entry.
void setEntryIds(std::vector<ParsedEntry> &entries, const KeyDecl *decl, unsigned field, quint64 id);

// A letter file's slot: its annotated-type position, or one of these.
enum LetterSlot { metadataSlot = -3, translationSlot = -2, contentSlot = -1 };

// One file of a letter directory: its name, what its bytes are read as and
// where they go, and what a file that cannot be opened is refused with.
struct LetterFile
{
    QString name;
    const char *openError;
    DataFileKind kind;
    int slot;
    PropertyTarget target;      // the metadata's
};

// The files of a letter in the order a load stores them: metadata,
// translation, content, then the annotation files by annotated type.
const std::vector<LetterFile> &letterFiles();

// Returns the store entries of the parsed letter file of `slot` of the
// letter `letterId`, ids given; its content lines and its annotation
// records, each with an id from `nextId` in file order, are appended to
// `content`. The refusal stays in `parsed`.
std::vector<ParsedEntry> letterFileEntries(ParsedFile &parsed, int slot, quint64 letterId,
                                           const std::function<quint64()> &nextId,
                                           anon_value::value_TextAnnotated &content);

} // namespace v1_0
} // namespace spec
