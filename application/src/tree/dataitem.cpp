#include "tree/dataitem.h"

#include "hexdump.h"

#include <cstdio>

DataItem::DataItem(EditorContext *, QTreeWidgetItem *, const QByteArray &key, quint64 id)
    : key(key), id(id)
{
}

void DataItem::dump()
{
    printHexDump(stdout, QByteArrayLiteral("key:"), key);
    // See BaseItem::dump: the next label must not overtake this key.
    std::fflush(nullptr);
}
