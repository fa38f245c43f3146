// HistItem: A historical comment of one of the seven types in the object tree, under the group of its type.
// `typeLabel` is the singular label of that type (for example "Event").
#pragma once

#include "tree/objectitem.h"

#include <QString>

class HistItem : public ObjectItem
{
public:
    // Throws KeyException when `key` is not its class key (see ObjectItem).
    HistItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id,
          const QString &typeLabel, bool bulk);

    QString objectWord() const override;

    QString typeLabel;
};
