#include "objecttree.h"

#include "bibliographyrootitem.h"
#include "completermodel.h"
#include "editorcontext.h"
#include "histrootitem.h"
#include "introrootitem.h"
#include "locationrootitem.h"
#include "personrootitem.h"
#include "philrootitem.h"
#include "textrootitem.h"

#include <QScopeGuard>
#include <QTreeWidget>

void buildObjectTree(EditorContext *context)
{
    // The items' completer rows wait for one sort and one append; also when
    // a root throws, since its items stay in the tree.
    CompleterModel *names = CompleterModel::of(context->completer);
    names->beginBuild();
    const auto appendNames = qScopeGuard([names] { names->endBuild(); });
    QTreeWidgetItem *top = context->treeWidget->invisibleRootItem();
    context->personRoot = new PersonRootItem(context, top);
    context->locationRoot = new LocationRootItem(context, top);
    context->bibliographyRoot = new BibliographyRootItem(context, top);
    context->philRoot = new PhilRootItem(context, top);
    context->histRoot = new HistRootItem(context, top);
    context->textRoot = new TextRootItem(context, top);
    context->introRoot = new IntroRootItem(context, top);
}
