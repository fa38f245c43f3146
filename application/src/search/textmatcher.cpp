#include "textmatcher.h"

TextMatcher::TextMatcher(const QString &searchText, Qt::CaseSensitivity caseSensitivity, bool regularExpression)
    : searchText(searchText), caseSensitivity(caseSensitivity), regularExpression(regularExpression)
{
    if (regularExpression)
        regExp = QRegExp(searchText, caseSensitivity);
}

bool TextMatcher::isValid() const
{
    return !regularExpression || regExp.isValid();
}

bool TextMatcher::matches(const QString &text) const
{
    if (regularExpression)
        return regExp.indexIn(text, 0) >= 0;
    return text.indexOf(searchText, 0, caseSensitivity) >= 0;
}
