/*
 * Builds the root of the historical comments, whose groups load their own objects while they are
 * being constructed.
 */
#include "tree/histrootitem.h"

#include "tree/histgroupitem.h"

HistRootItem::HistRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Historical Comments"));
    // The types are listed by hand, so one added to the enumeration needs its own line here, at
    // its place in the order of the values.
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_event);
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_ethnicGroup);
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_socialGroup);
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_religiousGroup);
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_functionalGroup);
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_professionalGroup);
    new HistGroupItem(context, this, spec::v1_0::HistCommentType_misc);
}

void HistRootItem::contextMenu(const QPoint &)
{
}

void HistRootItem::createChild()
{
}
