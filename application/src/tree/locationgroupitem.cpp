/*
 * Builds the tree group of one location type, filled from the store when constructed and extended
 * through its menu. Loading and adding share the type's key prefix and the singular label handed
 * to each LocationItem.
 */
#include "tree/locationgroupitem.h"

#include "tree/enumlabels.h"
#include "tree/locationitem.h"
#include "tree/storewalk.h"
#include "tree/treeediting.h"

LocationGroupItem::LocationGroupItem(EditorContext *context, QTreeWidgetItem *parent, spec::v1_0::LocationType type)
    : BaseItem(context, parent), ParentItem(context, parent), groupType(type)
{
    // The group shows the tree label, while its objects and menu use the singular one. An invalid
    // type throws here, before the store is read.
    setText(0, enumTreeLabel(&spec::v1_0::declType_LocationType, groupType));
    const QString typeLabel = groupTypeLabel(this);
    // The callback holds typeLabel by reference, so it may run only until the constructor returns.
    fillFromStore(this, spec::v1_0::classTypePrefix(spec::v1_0::locationKeys, groupType), ChildOrder::ByLabel, QStringLiteral("Error"),
                  QStringLiteral("Error loading locations: "), [this, &typeLabel](const QByteArray &key, quint64 id) -> BaseItem * {
                      return new LocationItem(this->context, nullptr, key, id, typeLabel, true);
                  });
}

void LocationGroupItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add ") + groupTypeLabel(this)}) == 0)
        createChild();
}

void LocationGroupItem::createChild()
{
    // Its constructor refused a type outside the enumeration.
    const QString typeLabel = groupTypeLabel(this);
    // The singular label serves twice, in the "Add " title and as the word for the object.
    treeediting::addObject(this, QStringLiteral("Add ") + typeLabel, typeLabel,
                           spec::v1_0::classTypePrefix(spec::v1_0::locationKeys, groupType), &spec::v1_0::keyDecl_LocationClass,
                           [this, &typeLabel](const QByteArray &key, quint64 id) {
                               // Bulk is false for a single addition, so outside a build the
                               // completer's rows end up sorted.
                               new LocationItem(context, this, key, id, typeLabel, false);
                           });
}

QString groupTypeLabel(const LocationGroupItem *group)
{
    return enumLabel(&spec::v1_0::declType_LocationType, group->groupType);
}
