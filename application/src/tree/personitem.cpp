/*
 * Fits the shared object item to persons by passing it their object and class declarations and
 * icon, and supplies the menu word.
 */
#include "tree/personitem.h"

#include "spec_v1_0.h"

PersonItem::PersonItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id, bool bulk)
    : ObjectItem(context, parent, key, id, &spec::v1_0::keyDecl_PersonObject, &spec::v1_0::keyDecl_PersonClass,
                 QStringLiteral(":/images/person_icon.svg"), bulk)
{
}

QString PersonItem::objectWord() const
{
    return QStringLiteral("Person");
}
