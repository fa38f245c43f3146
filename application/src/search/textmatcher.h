// TextMatcher: whether a text holds what the user searches for, either a
// plain text (found anywhere, with or without regard to case) or a regular
// expression in QRegExp's default syntax. QRegExp's matcher does not
// backtrack, so no pattern makes a search run away; keep it for that.
//
// An empty search text is found in every text, the empty text included.
// The lines of a multi-line text are tested as if joined with "\n".
#pragma once

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVector>

class TextMatcher
{
public:
    TextMatcher(const QString &searchText, Qt::CaseSensitivity caseSensitivity, bool regularExpression);

    // Returns true iff the matcher is a plain text or a valid pattern.
    bool isValid() const;
    // Returns true iff `text` holds the search text or matches the pattern
    // somewhere; an invalid pattern matches nothing.
    bool matches(const QString &text) const;
    // Returns true iff `lines` joined with "\n" match. A plain text without a
    // line break can only be found within one line, so the lines are joined
    // only for a pattern or a text that holds one.
    bool matchesLines(const QStringList &lines) const;

private:
    bool regularExpression;
    bool crossesLines;
    // Its skip table is made once, not for every text.
    QStringMatcher finder;
    // A text holds a plain search text only if it holds one of these code
    // units: those equal to one unit of the search text, or whose case
    // folding is. Most texts hold none, and looking for a unit is much
    // faster than comparing folded units. Empty: no such test.
    QVector<QChar> required;
    // indexIn keeps its captures in the expression; QString::indexOf would
    // copy the expression for every text.
    QRegExp regExp;
};
