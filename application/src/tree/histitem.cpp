/*
 * Gives ObjectItem the key declarations and icon of historical comments, and keeps the type's
 * label, which the inherited context menu asks for through objectWord.
 */
#include "tree/histitem.h"

#include "spec_v1_0.h"

HistItem::HistItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id,
      const QString &typeLabel, bool bulk)
    : ObjectItem(context, parent, key, id, &spec::v1_0::keyDecl_HistCommentObject, &spec::v1_0::keyDecl_HistCommentClass,
                 QStringLiteral(":/images/hist_icon.svg"), bulk),
      typeLabel(typeLabel)
{
}

QString HistItem::objectWord() const
{
    return typeLabel;
}
