/*
 * Builds the tree group of one comment type. The constructor labels it and loads the stored
 * objects under the type's key prefix; the menu leads to createChild, which adds one object under
 * the same prefix.
 */
#include "tree/histgroupitem.h"

#include "tree/enumlabels.h"
#include "tree/histitem.h"
#include "tree/storewalk.h"
#include "tree/treeediting.h"

HistGroupItem::HistGroupItem(EditorContext *context, QTreeWidgetItem *parent, spec::v1_0::HistCommentType type)
    : BaseItem(context, parent), ParentItem(context, parent), groupType(type)
{
    // Comes first because it throws for a type out of range, before a prefix is made from that
    // type.
    setText(0, enumTreeLabel(&spec::v1_0::declType_HistCommentType, groupType));
    const QString typeLabel = groupTypeLabel(this);
    fillFromStore(this, spec::v1_0::classTypePrefix(spec::v1_0::histCommentKeys, groupType), ChildOrder::ByLabel, QStringLiteral("Warning"),
                  QStringLiteral("Error loading Historical Comments: "), [this, &typeLabel](const QByteArray &key, quint64 id) -> BaseItem * {
                      // Returned without a parent; bulk is true, so adding its completer row sorts
                      // nothing.
                      return new HistItem(this->context, nullptr, key, id, typeLabel, true);
                  });
}

void HistGroupItem::contextMenu(const QPoint &globalPos)
{
    // 0 is the only entry; any other result adds nothing.
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add ") + groupTypeLabel(this)}) == 0)
        createChild();
}

void HistGroupItem::createChild()
{
    // Its constructor refused a type outside the enumeration.
    const QString typeLabel = groupTypeLabel(this);
    treeediting::addObject(this, QStringLiteral("Add ") + typeLabel, typeLabel,
                           spec::v1_0::classTypePrefix(spec::v1_0::histCommentKeys, groupType), &spec::v1_0::keyDecl_HistCommentClass,
                           [this, &typeLabel](const QByteArray &key, quint64 id) {
                               // Constructed under this group, with bulk false so that outside a
                               // build its completer row goes to its sorted place.
                               new HistItem(context, this, key, id, typeLabel, false);
                           });
}

QString groupTypeLabel(const HistGroupItem *group)
{
    return enumLabel(&spec::v1_0::declType_HistCommentType, group->groupType);
}
