/*
 * Gives ObjectItem the key declarations and icon of introduction sections, with one fixed word for
 * the context menu of every section.
 */
#include "tree/introitem.h"

#include "spec_v1_0.h"

IntroItem::IntroItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id, bool bulk)
    : ObjectItem(context, parent, key, id, &spec::v1_0::keyDecl_IntroObject, &spec::v1_0::keyDecl_IntroClass,
                 QStringLiteral(":/images/intro_icon.svg"), bulk)
{
}

QString IntroItem::objectWord() const
{
    return QStringLiteral("Section");
}
