// PhilItem: A philological comment in the object tree.
#pragma once

#include "tree/objectitem.h"

class PhilItem : public ObjectItem
{
public:
    // Throws KeyException when `key` is not its class key (see ObjectItem).
    PhilItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id, bool bulk);

    QString objectWord() const override;
};
