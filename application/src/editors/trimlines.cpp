#include "editors/trimlines.h"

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
    trimLines(lines);
    value->text = lines;
    return true;
}
