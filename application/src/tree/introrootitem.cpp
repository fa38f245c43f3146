/*
 * Keeps the introduction sections directly under one root, with no groups between. The constructor
 * loads the stored sections and createChild adds a new one, both using the key prefix of the intro
 * class.
 */
#include "tree/introrootitem.h"

#include "tree/introitem.h"
#include "tree/storewalk.h"
#include "tree/treeediting.h"

IntroRootItem::IntroRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Intro"));
    fillFromStore(this, spec::v1_0::declPrefix(&spec::v1_0::keyDecl_IntroClass), ChildOrder::ByLabel, QStringLiteral("Warning"),
                  QStringLiteral("Error loading Intro: "), [this](const QByteArray &key, quint64 id) -> BaseItem * {
                      // Bulk is true: outside a build the completer row goes in front and sorting
                      // is put off.
                      return new IntroItem(this->context, nullptr, key, id, true);
                  });
}

void IntroRootItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add Section")}) == 0)
        createChild();
}

void IntroRootItem::createChild()
{
    // A section added by hand is constructed under this root and passes bulk as false.
    treeediting::addObject(this, QStringLiteral("Add Section"), QStringLiteral("Section"),
                           spec::v1_0::declPrefix(&spec::v1_0::keyDecl_IntroClass), &spec::v1_0::keyDecl_IntroClass,
                           [this](const QByteArray &key, quint64 id) { new IntroItem(context, this, key, id, false); });
}
