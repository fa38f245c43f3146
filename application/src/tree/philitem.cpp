/*
 * Fits the shared object item to philological comments: their two key declarations and icon go to
 * the base, the menu word comes from here.
 */
#include "tree/philitem.h"

#include "spec_v1_0.h"

PhilItem::PhilItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id, bool bulk)
    : ObjectItem(context, parent, key, id, &spec::v1_0::keyDecl_PhilCommentObject, &spec::v1_0::keyDecl_PhilCommentClass,
                 QStringLiteral(":/images/phil_icon.svg"), bulk)
{
}

QString PhilItem::objectWord() const
{
    return QStringLiteral("Philological Comment");
}
