// The readers of the data files of schema 1.0: properties files (objects and
// letter metadata), a letter's "content", its "translation" and its five
// annotation files; and the order in which annotation records are kept.
//
// Each reader takes a file's bytes as read (or everything left on a device
// opened for reading, for callers that hold one), splits them into lines
// with LineReader and hands every section to its handler as
// soon as the next header or the end of the file closes it. At the first line
// that fits no kind of line of the file it throws FrontendException; sections
// handed over before stay handed over. An exception thrown by a handler
// passes through the reader.
//
// Every refusal names the line it was met at (see Exception::placeAtLine):
// its number, counted as LineReader splits lines, and the line itself unless
// the message quotes it already; a handler's refusal names the line its
// section began at (the section's header). A shown line is cut to its first
// 200 characters and "…" when longer.
//
// Content lines come as slices of the file's text; SectionLines::texts makes
// them texts of their own, except that short lines met before on the same
// thread share one text (LineSharing).
//
// Blank lines are held back: the ones between two content lines of a section
// come back as empty lines, the ones at the end of a section are dropped.
#pragma once

#include "enums_v1_0.h"
#include "values_v1_0.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVarLengthArray>

#include <functional>

class QIODevice;

namespace spec {
namespace v1_0 {

// The slices of the reader's text that a section is read from.
using LineRefs = QVarLengthArray<QStringRef, 64>;

// The content lines of one section as slices of the reader's text, valid
// during the handler call only. A blank line inside the section is a null
// slice; a content line is never empty.
class SectionLines
{
public:
    SectionLines() = default;
    // The `count` lines of `refs` from `first` on.
    SectionLines(const LineRefs &refs, int first, int count) : _refs(&refs), _first(first), _count(count) {}

    int size() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    const QStringRef &at(int i) const { return (*_refs)[_first + i]; }

    // Returns line `i` as a text of its own (a null text for a blank line),
    // shared with an equal short line read before on this thread
    // (LineSharing).
    QString text(int i) const;

    // Returns every text(i), in a list with room for exactly their number: a
    // list grown line by line keeps spare room, which a store would hold for
    // as long as it is open.
    QStringList texts() const;

private:
    const LineRefs *_refs = nullptr;
    int _first = 0;
    int _count = 0;
};

// The lines of one language of an annotation.
struct LanguageGroup
{
    QStringRef language;
    SectionLines lines;
};
// An annotation's groups, one per language, ordered by language.
using LanguageGroups = QVarLengthArray<LanguageGroup, 4>;

// Every text handed to a handler refers into the reader's text and is valid
// during the call only.
using PropertySectionHandler =
    std::function<void(const QStringRef &property, const QStringRef &language, const SectionLines &lines)>;
using TranslationSectionHandler = std::function<void(const QStringRef &language, const SectionLines &lines)>;
using AnnotationHandler = std::function<void(quint64 pbegin, quint64 wbegin, quint64 pend, quint64 wend,
                                             OptionPunc punc, const LanguageGroups &groups)>;

// Reads a properties file from `bytes` (or what is left on `device`) and calls
// `handler` once per section, in file order: the property, the language (a
// null reference when the header names none) and the content lines. Content lines
// before the first header belong to the first section; a file without
// header delivers nothing.
// Throws FrontendException "invalid line in properties file : '<line>'",
// then the line's number.
void parsePropertiesFile(const QByteArray &bytes, const PropertySectionHandler &handler);
void parsePropertiesFile(QIODevice &device, const PropertySectionHandler &handler);

// Reads a letter's "translation" from `bytes` or `device` and calls `handler` once per
// section that has content lines, with the language of the latest header (a
// null reference for lines before the first header). A header without lines
// delivers nothing.
// Throws FrontendException "invalid line in text file", then the line.
void parseTranslationFile(const QByteArray &bytes, const TranslationSectionHandler &handler);
void parseTranslationFile(QIODevice &device, const TranslationSectionHandler &handler);

// Reads an annotation file from `bytes` or `device` and calls `handler` once per
// annotation, in file order, with its range (the end equal to the start when
// the header gives none), its punctuation option and its text lines per
// language; a later group of the same language replaces an earlier one.
// Lines before the first annotation header are checked and dropped. Every
// number of a header fits in 32 bits, as annotation records hold them.
// Throws FrontendException "invalid line in markup file", then the line, also
// for a header with a number of more than 32 bits.
void parseMarkupFile(const QByteArray &bytes, const AnnotationHandler &handler);
void parseMarkupFile(QIODevice &device, const AnnotationHandler &handler);

// Returns every line of a letter's "content" read from `bytes` or `device`, empty lines
// included, in a list with room for exactly their number; short lines are
// shared as in SectionLines::texts. Refuses nothing.
QStringList readContentLines(const QByteArray &bytes);
QStringList readContentLines(QIODevice &device);

// Returns true iff the range of `a` comes before the range of `b`: (pbegin,
// wbegin, pend, wend) compared field by field. Type, punctuation and id take
// no part, so records with equal ranges are equivalent; sort with a stable
// sort to keep their order.
bool annotationLess(const anon_value::Annotation &a, const anon_value::Annotation &b);

} // namespace v1_0
} // namespace spec
