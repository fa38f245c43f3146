/*
 * Gives ObjectItem the key declarations and icon of locations, and keeps the type's label as the
 * word that the inherited context menu uses.
 */
#include "tree/locationitem.h"

#include "spec_v1_0.h"

LocationItem::LocationItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id,
      const QString &typeLabel, bool bulk)
    : ObjectItem(context, parent, key, id, &spec::v1_0::keyDecl_LocationObject, &spec::v1_0::keyDecl_LocationClass,
                 QStringLiteral(":/images/location_icon.svg"), bulk),
      typeLabel(typeLabel)
{
}

QString LocationItem::objectWord() const
{
    return typeLabel;
}
