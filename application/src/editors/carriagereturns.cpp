/*
 * Swaps one character for exactly one other in both directions, so lengths and cursor positions
 * are the same in shown and in stored text.
 */
#include "editors/carriagereturns.h"

namespace {

const QChar carriageReturn(QLatin1Char('\r'));
const QChar carriageReturnSymbol(0x240D);

} // namespace

QString showCarriageReturns(QString text)
{
    return text.replace(carriageReturn, carriageReturnSymbol);
}

QString restoreCarriageReturns(QString text)
{
    return text.replace(carriageReturnSymbol, carriageReturn);
}

void restoreCarriageReturns(QStringList &lines)
{
    for (QString &line : lines)
        line = restoreCarriageReturns(line);
}
