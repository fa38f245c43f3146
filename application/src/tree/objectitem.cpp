/*
 * Sets up what the object items share: the name read from the class key gives both the tree label
 * and a completer row.
 */
#include "tree/objectitem.h"

#include "edition/editorcontext.h"
#include "edition/iconcache.h"
#include "keyeditor.h"
#include "spec_v1_0.h"
#include "tree/completermodel.h"
#include "tree/completerrow.h"
#include "tree/treeediting.h"


ObjectItem::ObjectItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id,
                       const spec::KeyDecl *objectDecl, const spec::KeyDecl *classDecl, const QString &iconPath,
                       bool bulk)
    : BaseItem(context, parent), DataItem(context, parent, key, id), classDecl(classDecl)
{
    this->objectDecl = objectDecl;
    // Throws when the key does not belong to classDecl, before any completer row exists.
    const QString name = KeyEditor(&spec::v1_0::metaSpec, key).typedGetString(classDecl);
    const QIcon icon = IconCache::icon(iconPath);
    setText(0, name);
    setIcon(0, icon);
    completerItem = new CompleterRow(icon, name);
    // The completer must already have a CompleterModel, as `of` returns null for any other model.
    CompleterModel::of(context->completer)->addRow(completerItem, bulk);
}

void ObjectItem::contextMenu(const QPoint &globalPos)
{
    treeediting::objectMenu(this, globalPos, objectWord());
}
