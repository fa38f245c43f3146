// IntroItem: An introduction section in the object tree.
#pragma once

#include "tree/objectitem.h"

class IntroItem : public ObjectItem
{
public:
    // Throws KeyException when `key` is not its class key (see ObjectItem).
    IntroItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id, bool bulk);

    QString objectWord() const override;
};
