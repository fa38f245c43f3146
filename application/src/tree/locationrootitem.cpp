/*
 * Builds the root of the locations.
 */
#include "tree/locationrootitem.h"

#include "tree/locationgroupitem.h"

LocationRootItem::LocationRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Locations"));
    // Each group fills itself in its constructor, so the places are loaded before the regions; a
    // new type needs its own line.
    new LocationGroupItem(context, this, spec::v1_0::LocationType_place);
    new LocationGroupItem(context, this, spec::v1_0::LocationType_region);
}

void LocationRootItem::contextMenu(const QPoint &)
{
}

void LocationRootItem::createChild()
{
}
