#include "datafilereaders_v1_0.h"

#include "datafilegrammar_v1_0.h"
#include "exception.h"
#include "linereader.h"
#include "linesharing.h"

#include <QIODevice>

#include <limits>
#include <tuple>

namespace spec {
namespace v1_0 {

namespace {

// The content lines of the section being read, after the lines of the
// sections before it that are still needed, and the blank lines seen since
// the last content line, which count only when another content line follows.
class SectionCollector
{
public:
    void addBlank() { ++_blanks; }

    void add(const QStringRef &line)
    {
        for (; _blanks > 0; --_blanks)
            _refs.append(QStringRef());
        _refs.append(line);
    }

    bool isEmpty() const { return _refs.size() == _first; }
    SectionLines lines() const { return SectionLines(_refs, _first, _refs.size() - _first); }

    // Starts the next section, keeping the lines so far; held-back blank
    // lines stay held back.
    void startNext() { _first = _refs.size(); }

    void clear()
    {
        _refs.clear();
        _first = 0;
        _blanks = 0;
    }

private:
    LineRefs _refs;
    int _first = 0;
    int _blanks = 0;
};

// Puts `group` into `groups`, in language order, in place of a group of the
// same language.
void putGroup(LanguageGroups &groups, const LanguageGroup &group)
{
    int i = 0;
    while (i < groups.size() && groups[i].language < group.language)
        ++i;
    if (i < groups.size() && groups[i].language == group.language)
        groups[i] = group;
    else
        groups.insert(i, group);
}

bool startsWithTab(const QStringRef &line)
{
    return !line.isEmpty() && line.at(0) == QLatin1Char('\t');
}

// Returns `line` as a content line is kept: a null line as a null text, any
// other shared with an equal short line read before on this thread, or a
// copy of its own.
QString keptText(LineSharing &sharing, const QStringRef &line)
{
    return line.isNull() ? QString() : sharing.share(line);
}

// Returns the kept texts of `count` lines from `lines`, in a list with room
// for exactly their number.
QStringList keptLines(const QStringRef *lines, int count)
{
    LineSharing &sharing = LineSharing::forThisThread();
    QStringList texts;
    texts.reserve(count);
    for (const QStringRef *line = lines; line != lines + count; ++line)
        texts.append(keptText(sharing, *line));
    return texts;
}

// Returns the digits of an annotation header as a number in `number`; false
// when it does not fit in the 32 bits of an annotation record: a wider number
// would be cut and name another word.
// REQUIRES: `digits` holds ASCII digits only.
bool annotationNumber(const QStringRef &digits, quint64 *number)
{
    quint64 value = 0;
    for (const QChar digit : digits) {
        value = value * 10 + (digit.unicode() - '0');
        if (value > std::numeric_limits<quint32>::max())
            return false;
    }
    *number = value;
    return true;
}

struct PendingAnnotation
{
    quint64 pbegin = 0;
    quint64 wbegin = 0;
    quint64 pend = 0;
    quint64 wend = 0;
    OptionPunc punc = OptionPunc_unset;
};

// Returns false iff a number of the header does not fit; `annotation` is set
// otherwise.
bool annotationFromHeader(const LineCaptures &header, PendingAnnotation *annotation)
{
    const bool hasEnd = !header[3].isNull();
    if (!annotationNumber(header[1], &annotation->pbegin) || !annotationNumber(header[2], &annotation->wbegin)
        || !annotationNumber(header[hasEnd ? 3 : 1], &annotation->pend)
        || !annotationNumber(header[hasEnd ? 4 : 2], &annotation->wend))
        return false;
    annotation->punc = OptionPunc_unset;
    if (!header[6].isNull())
        annotation->punc = OptionPunc_exclude;
    else if (!header[5].isNull())
        annotation->punc = OptionPunc_include;
    return true;
}

// Returns at most the first 200 characters of `line`, then "…": a refused
// line may be as long as its file, and the message is shown whole.
QString quotedLine(const QStringRef &line)
{
    int shownLength = 200;
    if (line.size() <= shownLength)
        return QString(line.unicode(), line.size());   // never the reader's whole buffer
    if (line.at(shownLength - 1).isHighSurrogate())
        --shownLength;
    return line.left(shownLength).toString() + QChar(0x2026);
}

// Throws `text` for the line `number`, showing `shownLine` unless it is null
// (a text that quotes the line already).
[[noreturn]] void refuseLine(const QString &text, int number, const QString &shownLine = QString())
{
    FrontendException refusal(text);
    refusal.placeAtLine(number, shownLine);
    throw refusal;
}

[[noreturn]] void refuseMarkupLine(const LineReader &reader, const QStringRef &line)
{
    refuseLine(QStringLiteral("invalid line in markup file"), reader.lineNumber(), quotedLine(line));
}

// The line a section begins at, which its handler's refusals name: its
// header, or its first line when it has none. Number 0 before there is one.
class SectionStart
{
public:
    void set(const LineReader &reader, const QStringRef &line)
    {
        _number = reader.lineNumber();
        _line = line;
    }
    bool isSet() const { return _number > 0; }

    // Calls `handOver`, which hands the section to its handler; a refusal
    // thrown there goes on with the section's line added.
    template <typename HandOver>
    void deliver(const HandOver &handOver) const
    {
        try {
            handOver();
        } catch (Exception &e) {
            if (isSet())
                e.placeAtLine(_number, quotedLine(_line));
            throw;
        }
    }

private:
    int _number = 0;
    QStringRef _line;   // refers into the reader's text
};

} // namespace

QString SectionLines::text(int i) const
{
    return keptText(LineSharing::forThisThread(), at(i));
}

QStringList SectionLines::texts() const
{
    return keptLines(_refs->constData() + _first, _count);
}

void parsePropertiesFile(const QByteArray &bytes, const PropertySectionHandler &handler)
{
    LineReader reader(bytes);
    QStringRef property;   // both refer into the reader's text
    QStringRef language;
    SectionCollector section;
    SectionStart start;
    QStringRef line;
    LineCaptures header;
    for (;;) {
        const bool atEnd = !reader.readLine(&line);
        const bool isHeader = !atEnd && matchPropertyHeader(line, &header);
        if ((atEnd || isHeader) && !property.isEmpty()) {
            start.deliver([&] { handler(property, language, section.lines()); });
            section.clear();
        }
        if (atEnd)
            return;
        if (isHeader) {
            property = header[1];
            language = header[2];
            start.set(reader, line);
        } else if (isBlankLine(line)) {
            section.addBlank();
        } else if (startsWithTab(line)) {
            section.add(slice(line, 1));
        } else {
            refuseLine(QStringLiteral("invalid line in properties file : '") + quotedLine(line) + QLatin1Char('\''),
                       reader.lineNumber());
        }
    }
}

void parseTranslationFile(const QByteArray &bytes, const TranslationSectionHandler &handler)
{
    LineReader reader(bytes);
    QStringRef language;   // refers into the reader's text
    SectionCollector section;
    SectionStart start;
    QStringRef line;
    LineCaptures header;
    for (;;) {
        const bool atEnd = !reader.readLine(&line);
        const bool isHeader = !atEnd && matchTranslationHeader(line, &header);
        if ((atEnd || isHeader) && !section.isEmpty()) {
            start.deliver([&] { handler(language, section.lines()); });
            section.clear();
        }
        if (atEnd)
            return;
        if (isHeader) {
            language = header[1];
            start.set(reader, line);
        } else if (isBlankLine(line)) {
            section.addBlank();
        } else if (startsWithTab(line)) {
            if (!start.isSet())
                start.set(reader, line);
            section.add(slice(line, 1));
        } else {
            refuseLine(QStringLiteral("invalid line in text file"), reader.lineNumber(), quotedLine(line));
        }
    }
}

void parseMarkupFile(const QByteArray &bytes, const AnnotationHandler &handler)
{
    enum class Kind { End, AnnotationHeader, GroupHeader, Blank, Text };

    LineReader reader(bytes);
    bool pending = false;
    PendingAnnotation annotation;
    LanguageGroups groups;
    QStringRef language;   // refers into the reader's text
    SectionCollector section;
    SectionStart start;
    QStringRef line;
    LineCaptures captures;
    for (;;) {
        // A header whose numbers do not fit is refused like any other line
        // that fits no kind, before it closes the pending annotation.
        Kind kind;
        PendingAnnotation next;
        if (!reader.readLine(&line)) {
            kind = Kind::End;
        } else if (matchAnnotationHeader(line, &captures)) {
            if (!annotationFromHeader(captures, &next))
                refuseMarkupLine(reader, line);
            kind = Kind::AnnotationHeader;
        } else if (matchLanguageGroupHeader(line, &captures)) {
            kind = Kind::GroupHeader;
        } else if (isBlankLine(line)) {
            kind = Kind::Blank;
        } else if (matchCommentTextLine(line, &captures)) {
            kind = Kind::Text;
        } else {
            refuseMarkupLine(reader, line);
        }

        if (kind != Kind::Blank && kind != Kind::Text && !language.isEmpty()) {
            putGroup(groups, {language, section.lines()});
            section.startNext();
            language = QStringRef();
        }
        if (kind == Kind::End || kind == Kind::AnnotationHeader) {
            if (pending) {
                start.deliver([&] {
                    handler(annotation.pbegin, annotation.wbegin, annotation.pend, annotation.wend, annotation.punc,
                            groups);
                });
            }
            groups.clear();
            section.clear();
        }
        switch (kind) {
        case Kind::End:
            return;
        case Kind::AnnotationHeader:
            annotation = next;
            pending = true;
            start.set(reader, line);
            break;
        case Kind::GroupHeader:
            language = captures[1];
            break;
        case Kind::Blank:
            section.addBlank();
            break;
        case Kind::Text:
            section.add(captures[1]);
            break;
        }
    }
}

QStringList readContentLines(const QByteArray &bytes)
{
    LineReader reader(bytes);
    LineRefs lines;
    QStringRef line;
    while (reader.readLine(&line))
        lines.append(line);
    return keptLines(lines.constData(), lines.size());
}

void parsePropertiesFile(QIODevice &device, const PropertySectionHandler &handler)
{
    parsePropertiesFile(device.readAll(), handler);
}

void parseTranslationFile(QIODevice &device, const TranslationSectionHandler &handler)
{
    parseTranslationFile(device.readAll(), handler);
}

void parseMarkupFile(QIODevice &device, const AnnotationHandler &handler)
{
    parseMarkupFile(device.readAll(), handler);
}

QStringList readContentLines(QIODevice &device)
{
    return readContentLines(device.readAll());
}

bool annotationLess(const anon_value::Annotation &a, const anon_value::Annotation &b)
{
    return std::tie(a.pbegin, a.wbegin, a.pend, a.wend) < std::tie(b.pbegin, b.wbegin, b.pend, b.wend);
}

} // namespace v1_0
} // namespace spec
