#include "datafilegrammar_v1_0.h"

#include <algorithm>

namespace spec {
namespace v1_0 {

namespace {

QString identifier()
{
    return QStringLiteral("[a-zA-Z-_][a-zA-Z0-9-_]*");
}

// Returns true iff no setting of the expression engine counts `c` as white
// space or as a line end. Code units outside these ranges are left to the
// expression.
bool isSurelyNoSpace(ushort c)
{
    return (c > 0x20 && c < 0x7F) || (c > 0xA0 && c < 0x1680);
}

// Returns true iff "." matches `c` under every line-end convention of the
// expression engine and `c` cannot be part of a malformed UTF-16 text, on
// which every match fails.
bool isSurelyAnyChar(ushort c)
{
    switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return false;
    default:
        return (c & 0xF800) != 0xD800;
    }
}

bool isIdentifierStart(ushort c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool isIdentifierChar(ushort c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(ushort c)
{
    return c >= '0' && c <= '9';
}

// Reads a line in the exact form that the writers produce. Every step either
// consumes what it expects or fails and leaves the position alone.
class CanonicalScanner
{
public:
    explicit CanonicalScanner(const QStringRef &line) : _line(line), _chars(line.unicode()), _size(line.size()) {}

    bool atEnd() const { return _position == _size; }

    bool take(char expected)
    {
        if (atEnd() || _chars[_position] != QLatin1Char(expected))
            return false;
        ++_position;
        return true;
    }

    // Each takes the longest identifier, or run of digits, into `capture`.
    bool takeIdentifier(QStringRef *capture) { return takeRun(isIdentifierStart, isIdentifierChar, capture); }
    bool takeNumber(QStringRef *capture) { return takeRun(isDigit, isDigit, capture); }

    // Takes "[", an identifier into `capture`, and "]".
    bool takeBracketed(QStringRef *capture) { return take('[') && takeIdentifier(capture) && take(']'); }

    QStringRef rest() const { return slice(_line, _position); }

private:
    bool takeRun(bool (*first)(ushort), bool (*next)(ushort), QStringRef *capture)
    {
        const int start = _position;
        if (atEnd() || !first(_chars[_position].unicode()))
            return false;
        do
            ++_position;
        while (!atEnd() && next(_chars[_position].unicode()));
        *capture = slice(_line, start, _position - start);
        return true;
    }

    QStringRef _line;
    const QChar *_chars;   // of `_line`
    int _size;
    int _position = 0;
};

// Returns true iff `expression` matches `line`, and then stores its captures.
bool matchExpression(const QRegularExpression &expression, const QStringRef &line, LineCaptures *captures)
{
    const QRegularExpressionMatch match = expression.match(line);
    if (!match.hasMatch())
        return false;
    LineCaptures found;
    for (int group = 1; group <= match.lastCapturedIndex() && group < int(found.size()); ++group) {
        const int start = match.capturedStart(group);
        if (start >= 0)
            found[group] = slice(line, start, match.capturedLength(group));
    }
    *captures = found;
    return true;
}

// Scans the exact written form of a line with `canonical`: on success its
// captures are the expression's; otherwise the expression decides.
template <typename Canonical>
bool matchLine(const QRegularExpression &expression, const QStringRef &line, LineCaptures *captures,
               Canonical canonical)
{
    LineCaptures found;
    CanonicalScanner scanner(line);
    if (canonical(scanner, found) && scanner.atEnd()) {
        *captures = found;
        return true;
    }
    return matchExpression(expression, line, captures);
}

bool startsWith(const QStringRef &line, char first, char second = 0)
{
    if (line.isEmpty() || line.at(0) != QLatin1Char(first))
        return false;
    return second == 0 || (line.size() >= 2 && line.at(1) == QLatin1Char(second));
}

} // namespace

const QRegularExpression &blankLineExpression()
{
    static const QRegularExpression expression(QStringLiteral("^\\s*$"));
    return expression;
}

const QRegularExpression &propertyHeaderExpression()
{
    static const QRegularExpression expression(QStringLiteral("^(") + identifier()
                                               + QStringLiteral(")(?:\\s*\\[\\s*(") + identifier()
                                               + QStringLiteral(")\\s*\\])?\\s*:\\s*$"));
    return expression;
}

const QRegularExpression &translationHeaderExpression()
{
    static const QRegularExpression expression(QStringLiteral("^\\[(") + identifier()
                                               + QStringLiteral(")\\]\\s*:\\s*$"));
    return expression;
}

const QRegularExpression &annotationHeaderExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("^@p([0-9]+)w([0-9]+)(?:\\s*-\\s*p([0-9]+)w([0-9]+))?(\\|(\\.)?)?\\s*:\\s*$"));
    return expression;
}

const QRegularExpression &languageGroupHeaderExpression()
{
    static const QRegularExpression expression(QStringLiteral("^\t\\[\\s*(") + identifier()
                                               + QStringLiteral(")\\s*\\]\\s*$"));
    return expression;
}

const QRegularExpression &commentTextLineExpression()
{
    static const QRegularExpression expression(QStringLiteral("^\t\t(.*)"));
    return expression;
}

bool isBlankLine(const QStringRef &line)
{
    const QChar *c = line.unicode();
    const QChar *const end = c + line.size();
    while (c != end && (*c == QLatin1Char(' ') || *c == QLatin1Char('\t')))
        ++c;
    if (c == end)
        return true;
    if (isSurelyNoSpace(c->unicode()))
        return false;
    return blankLineExpression().match(line).hasMatch();
}

bool matchPropertyHeader(const QStringRef &line, LineCaptures *captures)
{
    if (line.isEmpty() || !isIdentifierStart(line.at(0).unicode()))
        return false;
    // Written as "property:" or "property [language]:".
    return matchLine(propertyHeaderExpression(), line, captures, [](CanonicalScanner &s, LineCaptures &c) {
        return s.takeIdentifier(&c[1]) && (s.take(':') || (s.take(' ') && s.takeBracketed(&c[2]) && s.take(':')));
    });
}

bool matchTranslationHeader(const QStringRef &line, LineCaptures *captures)
{
    if (!startsWith(line, '['))
        return false;
    // Written as "[language]:".
    return matchLine(translationHeaderExpression(), line, captures, [](CanonicalScanner &s, LineCaptures &c) {
        return s.takeBracketed(&c[1]) && s.take(':');
    });
}

bool matchAnnotationHeader(const QStringRef &line, LineCaptures *captures)
{
    if (!startsWith(line, '@', 'p'))
        return false;
    // Written as "@p1w2:", with "-p3w4" for a longer range and "|" or "|."
    // for a punctuation option before the colon.
    return matchLine(annotationHeaderExpression(), line, captures, [](CanonicalScanner &s, LineCaptures &c) {
        const bool start = s.take('@') && s.take('p') && s.takeNumber(&c[1]) && s.take('w') && s.takeNumber(&c[2]);
        if (!start)
            return false;
        if (s.take('-') && !(s.take('p') && s.takeNumber(&c[3]) && s.take('w') && s.takeNumber(&c[4])))
            return false;
        const QStringRef rest = s.rest();
        if (s.take('|')) {
            const bool excludes = s.take('.');
            c[5] = slice(rest, 0, excludes ? 2 : 1);
            if (excludes)
                c[6] = slice(rest, 1, 1);
        }
        return s.take(':');
    });
}

bool matchLanguageGroupHeader(const QStringRef &line, LineCaptures *captures)
{
    if (!startsWith(line, '\t', '['))
        return false;
    // Written as a tab and "[language]".
    return matchLine(languageGroupHeaderExpression(), line, captures, [](CanonicalScanner &s, LineCaptures &c) {
        return s.take('\t') && s.takeBracketed(&c[1]);
    });
}

bool matchCommentTextLine(const QStringRef &line, LineCaptures *captures)
{
    if (!startsWith(line, '\t', '\t'))
        return false;
    const QStringRef text = slice(line, 2);
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return isSurelyAnyChar(c.unicode()); })) {
        LineCaptures found;
        found[1] = text;
        *captures = found;
        return true;
    }
    return matchExpression(commentTextLineExpression(), line, captures);
}

} // namespace v1_0
} // namespace spec
