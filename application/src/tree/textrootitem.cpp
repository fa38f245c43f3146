/*
 * Lists the stored books under one root and adds a book by number. Construction fills the root
 * from the store; the menu asks for a number, checks that it is free, stores a reference and only
 * then creates the item.
 */
#include "tree/textrootitem.h"

#include "edition/editorcontext.h"
#include "edition/formerrors.h"
#include "frontend.h"
#include "tree/bookitem.h"
#include "tree/storewalk.h"
#include "tree/treeactions.h"
#include "tree/treeediting.h"

#include <QInputDialog>

TextRootItem::TextRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Texts"));
    fillFromStore(this, spec::v1_0::declPrefix(&spec::v1_0::keyDecl_TextBook), ChildOrder::ByItems, QStringLiteral("Warning"),
                  QStringLiteral("Error loading Texts: "), [this](const QByteArray &key, quint64 id) -> BaseItem * {
                      return new BookItem(this->context, nullptr, key, id);
                  });
}

void TextRootItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add Book")}) == 0)
        createChild();
}

void TextRootItem::createChild()
{
    bool accepted = false;
    // The bounds 1 to 2147483647 keep the number positive, so the cast to quint32 below keeps its
    // value.
    const int number = QInputDialog::getInt(treeWidget(), QStringLiteral("Add Book"), QStringLiteral("Number:"), 1, 1,
                                            2147483647, 1, &accepted);
    if (!accepted)
        return;
    treeediting::runReporting(context, QStringLiteral("Error creating: "), [&] {
        const QByteArray key = treeactions::bookKey(quint32(number));
        // addReference requires an unused key. This report is shown here because the action
        // returns no text, and the early return counts as success.
        if (context->frontend->contains(key)) {
            showReport(context, QStringLiteral("Book Number \"%1\" already exists").arg(number));
            return;
        }
        // A book is only recorded: its directory comes with its first letter.
        const quint64 id = treeactions::addReference(*context->frontend, key);
        if (id == 0)
            return;
        new BookItem(context, this, key, id);
        // The new book was appended last: adding 2 to books 1 and 3 gives 1, 3, 2 until this sort.
        sortChildren(0, Qt::AscendingOrder);
    });
}
