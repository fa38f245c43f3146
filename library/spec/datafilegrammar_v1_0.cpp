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

bool startsWith(const QStringRef &line, char first)
{
    return !line.isEmpty() && line.at(0) == QLatin1Char(first);
}

bool startsWith(const QStringRef &line, char first, char second)
{
    return line.size() >= 2 && line.at(0) == QLatin1Char(first) && line.at(1) == QLatin1Char(second);
}

bool isIdentifierStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == '_';
}

// Returns true iff `possible` and `expression` matches `line`; stores the
// match then.
bool matchIf(bool possible, const QRegularExpression &expression, const QStringRef &line,
             QRegularExpressionMatch *match)
{
    if (!possible)
        return false;
    QRegularExpressionMatch result = expression.match(line);
    if (!result.hasMatch())
        return false;
    *match = result;
    return true;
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

bool matchPropertyHeader(const QStringRef &line, QRegularExpressionMatch *match)
{
    const bool possible = !line.isEmpty() && isIdentifierStart(line.at(0));
    return matchIf(possible, propertyHeaderExpression(), line, match);
}

bool matchTranslationHeader(const QStringRef &line, QRegularExpressionMatch *match)
{
    return matchIf(startsWith(line, '['), translationHeaderExpression(), line, match);
}

bool matchAnnotationHeader(const QStringRef &line, QRegularExpressionMatch *match)
{
    return matchIf(startsWith(line, '@', 'p'), annotationHeaderExpression(), line, match);
}

bool matchLanguageGroupHeader(const QStringRef &line, QRegularExpressionMatch *match)
{
    return matchIf(startsWith(line, '\t', '['), languageGroupHeaderExpression(), line, match);
}

bool matchCommentTextLine(const QStringRef &line, QString *text)
{
    if (!startsWith(line, '\t', '\t'))
        return false;
    const QStringRef rest = line.mid(2);
    if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return isSurelyAnyChar(c.unicode()); })) {
        *text = rest.toString();
        return true;
    }
    const QRegularExpressionMatch match = commentTextLineExpression().match(line);
    if (!match.hasMatch())
        return false;
    *text = match.captured(1);
    return true;
}

} // namespace v1_0
} // namespace spec
