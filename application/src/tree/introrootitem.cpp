#include "introrootitem.h"

#include "introitem.h"
#include "storewalk.h"

IntroRootItem::IntroRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Intro"));
    fillFromStore(this, declPrefix(&spec::v1_0::keyDecl_IntroClass), QStringLiteral("Warning"),
                  QStringLiteral("Error loading Intro: "), [this](const QByteArray &key, quint64 id) {
                      new IntroItem(this->context, this, key, id, true);
                  });
}

void IntroRootItem::contextMenu(const QPoint &)
{
    // Adding objects comes with the tree's editing menus.
}

void IntroRootItem::createChild()
{
}
