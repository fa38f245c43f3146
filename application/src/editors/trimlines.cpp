#include "editors/trimlines.h"

#include "editors/carriagereturns.h"

#include "frontend.h"
#include "values_v1_0.h"

using spec::v1_0::anon_value::value_TextMultiline;

void trimLines(QStringList &lines)
{
    for (QString &line : lines)
        line = line.trimmed();
}

bool storeTrimmedLines(SyncFrontend *store, const QByteArray &key, QStringList lines)
{
    auto *value = store->typedValue<value_TextMultiline>(key, true);
    if (!value)
        return false;
    // Trimmed while a carriage return is still its symbol: a line's last
    // one is part of the line, not white space around it.
    trimLines(lines);
    restoreCarriageReturns(lines);
    value->text = lines;
    return true;
}
