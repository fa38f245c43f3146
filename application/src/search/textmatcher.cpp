#include "search/textmatcher.h"

#include <algorithm>

namespace {

// Returns the unit of `searchText` that the fewest units stand for (see
// `units`), preferring those that are no letter, digit or blank, which
// texts hold more rarely; a null unit when every unit is a surrogate.
QChar rarestUnit(const QString &searchText)
{
    QChar best;
    for (const QChar unit : searchText) {
        if (unit.isSurrogate())
            continue;
        const bool common = unit.isLetterOrNumber() || unit.isSpace();
        if (best.isNull() || (!common && (best.isLetterOrNumber() || best.isSpace())))
            best = unit;
    }
    return best;
}

// Returns the units that match `unit`: itself, and without regard to case
// every unit (no surrogate) with the same case folding. Supplementary
// characters never fold to a unit of the basic plane, so no surrogate
// pair matches a unit that is none.
QVector<QChar> units(QChar unit, Qt::CaseSensitivity caseSensitivity)
{
    if (caseSensitivity == Qt::CaseSensitive)
        return {unit};
    QVector<QChar> matching;
    const uint folded = QChar::toCaseFolded(uint(unit.unicode()));
    for (uint code = 0; code <= 0xffff; ++code) {
        if (!QChar::isSurrogate(code) && QChar::toCaseFolded(code) == folded)
            matching.append(QChar(ushort(code)));
    }
    return matching;
}

} // namespace

TextMatcher::TextMatcher(const QString &searchText, Qt::CaseSensitivity caseSensitivity, bool regularExpression)
    : regularExpression(regularExpression),
      crossesLines(regularExpression || searchText.contains(QLatin1Char('\n'))), finder(searchText, caseSensitivity)
{
    if (regularExpression) {
        regExp = QRegExp(searchText, caseSensitivity);
        return;
    }
    const QChar rarest = rarestUnit(searchText);
    if (!rarest.isNull())
        required = units(rarest, caseSensitivity);
}

bool TextMatcher::isValid() const
{
    return !regularExpression || regExp.isValid();
}

bool TextMatcher::matches(const QString &text) const
{
    if (regularExpression)
        return regExp.indexIn(text, 0) >= 0;
    if (!required.isEmpty()
        && std::none_of(required.begin(), required.end(), [&text](QChar unit) { return text.contains(unit); }))
        return false;
    return finder.indexIn(text, 0) >= 0;
}

bool TextMatcher::matchesLines(const QStringList &lines) const
{
    if (lines.size() == 1)
        return matches(lines.first());
    // No lines join to the empty text, which only an empty search text holds
    // among the plain ones; a pattern may match it too.
    if (crossesLines || lines.isEmpty())
        return matches(lines.join(QLatin1Char('\n')));
    return std::any_of(lines.begin(), lines.end(), [this](const QString &line) { return matches(line); });
}
