#include "objecttree.h"

#include "bibliographyrootitem.h"
#include "editorcontext.h"
#include "histrootitem.h"
#include "introrootitem.h"
#include "locationrootitem.h"
#include "personrootitem.h"
#include "philrootitem.h"
#include "textrootitem.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QTreeWidget>

void buildObjectTree(EditorContext *context)
{
    QTreeWidgetItem *top = context->treeWidget->invisibleRootItem();
    context->personRoot = new PersonRootItem(context, top);
    context->locationRoot = new LocationRootItem(context, top);
    context->bibliographyRoot = new BibliographyRootItem(context, top);
    context->philRoot = new PhilRootItem(context, top);
    context->histRoot = new HistRootItem(context, top);
    context->textRoot = new TextRootItem(context, top);
    context->introRoot = new IntroRootItem(context, top);
    // The item constructors append to the model unsorted; one sort is cheaper.
    context->completer->model()->sort(0, Qt::AscendingOrder);
}
