/*
 * Represents one bibliography type in the tree, with the objects of that type as children. The
 * constructor loads them from the store by the type's key prefix; afterwards the context menu
 * leads to createChild(), which adds an object under the same prefix. Both paths build
 * BibliographyItem children and pass them the type's label.
 */
#include "tree/bibliographygroupitem.h"

#include "tree/bibliographyitem.h"
#include "tree/enumlabels.h"
#include "tree/storewalk.h"
#include "tree/treeediting.h"

BibliographyGroupItem::BibliographyGroupItem(EditorContext *context, QTreeWidgetItem *parent, spec::v1_0::BibliographyType type)
    : BaseItem(context, parent), ParentItem(context, parent), groupType(type)
{
    setText(0, enumTreeLabel(&spec::v1_0::declType_BibliographyType, groupType));
    const QString typeLabel = groupTypeLabel(this);
    fillFromStore(this, spec::v1_0::classTypePrefix(spec::v1_0::bibliographyKeys, groupType), ChildOrder::ByLabel, QStringLiteral("Error"),
                  QStringLiteral("Error loading Bibliography: "), [this, &typeLabel](const QByteArray &key, quint64 id) -> BaseItem * {
                      // `this->context` is needed because the bare name would mean the
                      // constructor's parameter, which is not captured. `typeLabel` is captured by
                      // reference, so this callback may run only while the constructor does.
                      return new BibliographyItem(this->context, nullptr, key, id, typeLabel, true);
                  });
}

void BibliographyGroupItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add ") + groupTypeLabel(this)}) == 0)
        createChild();
}

void BibliographyGroupItem::createChild()
{
    // Its constructor refused a type outside the enumeration.
    const QString typeLabel = groupTypeLabel(this);
    treeediting::addObject(this, QStringLiteral("Add ") + typeLabel, typeLabel,
                           spec::v1_0::classTypePrefix(spec::v1_0::bibliographyKeys, groupType), &spec::v1_0::keyDecl_BibliographyClass,
                           [this, &typeLabel](const QByteArray &key, quint64 id) {
                               // Unlike the items loaded in the constructor, this one gets the
                               // group as its parent at once, which appends it to the children and
                               // owns it.
                               new BibliographyItem(context, this, key, id, typeLabel, false);
                           });
}

QString groupTypeLabel(const BibliographyGroupItem *group)
{
    return enumLabel(&spec::v1_0::declType_BibliographyType, group->groupType);
}
