#include "philrootitem.h"

#include "philitem.h"
#include "storewalk.h"

PhilRootItem::PhilRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Philological Comments"));
    fillFromStore(this, declPrefix(&spec::v1_0::keyDecl_PhilCommentClass), QStringLiteral("Warning"),
                  QStringLiteral("Error loading Philological Comments: "), [this](const QByteArray &key, quint64 id) {
                      new PhilItem(this->context, this, key, id, true);
                  });
}

void PhilRootItem::contextMenu(const QPoint &)
{
    // Adding objects comes with the tree's editing menus.
}

void PhilRootItem::createChild()
{
}
