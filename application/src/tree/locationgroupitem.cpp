#include "locationgroupitem.h"

#include "enumlabels.h"
#include "locationitem.h"
#include "storewalk.h"

LocationGroupItem::LocationGroupItem(EditorContext *context, QTreeWidgetItem *parent, spec::v1_0::LocationType type)
    : BaseItem(context, parent), ParentItem(context, parent), groupType(type)
{
    setText(0, enumTreeLabel(&spec::v1_0::declType_LocationType, groupType));
    const QString typeLabel = groupTypeLabel(this);
    fillFromStore(this, typedPrefix(&spec::v1_0::keyDecl_LocationClass, groupType), QStringLiteral("Error"),
                  QStringLiteral("Error loading locations: "), [this, &typeLabel](const QByteArray &key, quint64 id) {
                      new LocationItem(this->context, this, key, id, typeLabel, true);
                  });
}

void LocationGroupItem::contextMenu(const QPoint &)
{
    // Adding objects comes with the tree's editing menus.
}

void LocationGroupItem::createChild()
{
}

QString groupTypeLabel(const LocationGroupItem *group)
{
    return enumLabel(&spec::v1_0::declType_LocationType, group->groupType);
}
