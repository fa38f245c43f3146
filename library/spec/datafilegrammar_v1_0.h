// The kinds of line in the data files of schema 1.0 (properties, translation
// and annotation files): one regular expression per kind, and a matcher per
// kind that the readers call line by line.
//
// Each matcher answers exactly as its expression does on the same line, with
// the same captures; it only skips the expression where a look at the line
// settles the answer: lines that cannot match by their first characters, and
// lines in exactly the form that the writers produce. A data directory holds
// tens of thousands of files, and an expression match costs several
// allocations. The expressions are compiled once, on first use, and kept
// until the program ends.
//
// Lines are single lines as LineReader returns them: they hold no "\n".
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringRef>

#include <array>

namespace spec {
namespace v1_0 {

// "^\s*$": empty or only white space.
const QRegularExpression &blankLineExpression();
// A property identifier, optionally a bracketed language identifier, then a
// colon; white space allowed around the brackets, inside them and around the
// colon. Capture 1 the property, capture 2 the language.
const QRegularExpression &propertyHeaderExpression();
// "[", a language identifier, "]", then a colon with white space around it.
// Capture 1 the language.
const QRegularExpression &translationHeaderExpression();
// "@p<n>w<n>", optionally "-p<n>w<n>", optionally "|" or "|.", then a colon.
// Captures 1 to 4 the numbers, 5 the "|" part, 6 its ".".
const QRegularExpression &annotationHeaderExpression();
// A tab, then a bracketed language identifier. Capture 1 the language.
const QRegularExpression &languageGroupHeaderExpression();
// Two tabs, then capture 1: the comment text.
const QRegularExpression &commentTextLineExpression();

// The captures of a matched line by group number (0 unused). Each refers into
// the matched line; a group that took no part in the match is a null
// reference.
using LineCaptures = std::array<QStringRef, 7>;

// Returns the `length` code units of `line` from `start` on, or all from
// `start` on when `length` is -1; the same as line.mid(start, length), made
// in place. REQUIRES: the part lies within `line`.
inline QStringRef slice(const QStringRef &line, int start, int length = -1)
{
    return QStringRef(line.string(), line.position() + start, length < 0 ? line.size() - start : length);
}

// Returns true iff `line` matches blankLineExpression().
bool isBlankLine(const QStringRef &line);

// Each returns true iff `line` matches the expression of its name, and then
// stores its captures in `captures` (every entry that the expression has no
// group for is null); `captures` is left alone otherwise.
bool matchPropertyHeader(const QStringRef &line, LineCaptures *captures);
bool matchTranslationHeader(const QStringRef &line, LineCaptures *captures);
bool matchAnnotationHeader(const QStringRef &line, LineCaptures *captures);
bool matchLanguageGroupHeader(const QStringRef &line, LineCaptures *captures);
bool matchCommentTextLine(const QStringRef &line, LineCaptures *captures);

} // namespace v1_0
} // namespace spec
