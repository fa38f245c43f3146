#include "dataitem.h"

#include "hexdump.h"

DataItem::DataItem(EditorContext *, QTreeWidgetItem *, const QByteArray &key, quint64 id)
    : key(key), id(id)
{
}

void DataItem::dump()
{
    printHexDump(stdout, QByteArrayLiteral("key:"), key);
}
