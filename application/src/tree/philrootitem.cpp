/*
 * Lists the stored philological comments under one root and adds new ones on request. The
 * constructor walks the store once; later additions go through the menu and the name dialog.
 * Either way the class prefix selects the keys.
 */
#include "tree/philrootitem.h"

#include "tree/philitem.h"
#include "tree/storewalk.h"
#include "tree/treeediting.h"

PhilRootItem::PhilRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Philological Comments"));
    fillFromStore(this, spec::v1_0::declPrefix(&spec::v1_0::keyDecl_PhilCommentClass), ChildOrder::ByLabel, QStringLiteral("Warning"),
                  QStringLiteral("Error loading Philological Comments: "), [this](const QByteArray &key, quint64 id) -> BaseItem * {
                      // Stays parentless until the walk and sort are over; `true` marks the row as
                      // part of a bulk build.
                      return new PhilItem(this->context, nullptr, key, id, true);
                  });
}

void PhilRootItem::contextMenu(const QPoint &globalPos)
{
    // execMenu returns the entry's index, -1 when the menu is dismissed.
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add Philological Comment")}) == 0)
        createChild();
}

void PhilRootItem::createChild()
{
    treeediting::addObject(this, QStringLiteral("Add Philological Comment"), QStringLiteral("Philological Comment"),
                           spec::v1_0::declPrefix(&spec::v1_0::keyDecl_PhilCommentClass), &spec::v1_0::keyDecl_PhilCommentClass,
                           [this](const QByteArray &key, quint64 id) { new PhilItem(context, this, key, id, false); });
}
