// The first half of loading a data file of schema 1.0: its bytes parsed into
// a ParsedFile, on any thread and without a store. The directory store puts
// a parsed file into its entries afterwards, on its own thread, in the order
// a sequential load would have met the file.
//
// A ParsedFile holds what the reader handed over up to its refusal (if any)
// and the refusal itself, so that the store can meet both in the order a
// reader that handed every section to the store at once would have.
#pragma once

#include "enums_v1_0.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

namespace spec {
namespace v1_0 {

enum class DataFileKind {
    Properties,     // an object's file, a letter's "metadata"
    Translation,    // a letter's "translation"
    Content,        // a letter's "content"
    Markup          // one of a letter's five annotation files
};

struct ParsedFile
{
    struct Section
    {
        QString property;   // empty for a translation
        QString language;   // null when the header names none
        QStringList lines;
    };
    struct Markup
    {
        quint64 pbegin = 0;
        quint64 wbegin = 0;
        quint64 pend = 0;
        quint64 wend = 0;
        OptionPunc punc = OptionPunc(0);
        QMap<QString, QStringList> groups;
    };

    std::vector<Section> sections;      // Properties and Translation
    std::vector<Markup> annotations;    // Markup
    QStringList content;                // Content
    std::exception_ptr refusal;         // what the reader threw, after the above

    // Throws the reader's refusal, if there was one.
    void rethrowRefusal() const
    {
        if (refusal)
            std::rethrow_exception(refusal);
    }
};

// Returns the sections of `bytes` read as a file of `kind`. Never throws for
// what the bytes hold: a refusal is kept in the result.
ParsedFile parseDataFile(DataFileKind kind, const QByteArray &bytes);

} // namespace v1_0
} // namespace spec
