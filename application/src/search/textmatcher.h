// TextMatcher: whether a text holds what the user searches for, either a
// plain text (found anywhere, with or without regard to case) or a regular
// expression in QRegExp's default syntax. QRegExp's matcher does not
// backtrack, so no pattern makes a search run away; keep it for that.
//
// An empty search text is found in every text, the empty text included.
#pragma once

#include <QRegExp>
#include <QString>

class TextMatcher
{
public:
    TextMatcher(const QString &searchText, Qt::CaseSensitivity caseSensitivity, bool regularExpression);

    // Returns true iff the matcher is a plain text or a valid pattern.
    bool isValid() const;
    // Returns true iff `text` holds the search text or matches the pattern
    // somewhere; an invalid pattern matches nothing.
    bool matches(const QString &text) const;

private:
    QString searchText;
    Qt::CaseSensitivity caseSensitivity;
    bool regularExpression;
    // indexIn keeps its captures in the expression; QString::indexOf would
    // copy the expression for every text.
    QRegExp regExp;
};
