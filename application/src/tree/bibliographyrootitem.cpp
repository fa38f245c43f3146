/*
 * Builds the fixed "Bibliography" node with a group for sources and one for literature, in that
 * order, each owned by this node as its parent. Its own menu and createChild() do nothing; objects
 * are added through the groups.
 */
#include "tree/bibliographyrootitem.h"

#include "tree/bibliographygroupitem.h"

BibliographyRootItem::BibliographyRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Bibliography"));
    new BibliographyGroupItem(context, this, spec::v1_0::BibliographyType_sources);
    new BibliographyGroupItem(context, this, spec::v1_0::BibliographyType_literature);
}

void BibliographyRootItem::contextMenu(const QPoint &)
{
}

void BibliographyRootItem::createChild()
{
}
