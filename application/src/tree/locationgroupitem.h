// LocationGroupItem: the group of the locations of one type, labelled with the
// type's tree label and holding its objects ordered by name.
#pragma once

#include "enums_v1_0.h"
#include "tree/baseitem.h"
#include "tree/parentitem.h"

#include <QString>

class LocationGroupItem : public BaseItem, public ParentItem
{
public:
    // Throws SpecException "no such value for enum" for a `type` beyond the
    // last; otherwise fills itself from the store, reporting a failure in a
    // message box.
    LocationGroupItem(EditorContext *context, QTreeWidgetItem *parent, spec::v1_0::LocationType type);

    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;

    spec::v1_0::LocationType groupType;
};

// Returns the singular label of the group's type; throws SpecException "no
// such value for enum" for a type beyond the last.
QString groupTypeLabel(const LocationGroupItem *group);
