#include "textrootitem.h"

#include "bookitem.h"
#include "storewalk.h"

TextRootItem::TextRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Texts"));
    fillFromStore(this, declPrefix(&spec::v1_0::keyDecl_TextBook), QStringLiteral("Warning"),
                  QStringLiteral("Error loading Texts: "), [this](const QByteArray &key, quint64 id) {
                      new BookItem(this->context, this, key, id);
                  });
}

void TextRootItem::contextMenu(const QPoint &)
{
    // Adding books comes with the tree's editing menus.
}

void TextRootItem::createChild()
{
}
