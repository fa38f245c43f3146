#include "tree/objecttree.h"

#include "edition/editorcontext.h"
#include "tree/bibliographyrootitem.h"
#include "tree/completermodel.h"
#include "tree/histrootitem.h"
#include "tree/introrootitem.h"
#include "tree/locationrootitem.h"
#include "tree/personrootitem.h"
#include "tree/philrootitem.h"
#include "tree/textrootitem.h"

#include <QScopeGuard>
#include <QTreeWidget>

namespace {

// Builds a root apart from the tree, then adds it whole: an item that joins
// a tree reports to the tree's view, one report per item, while a whole
// root joins with one.
template <typename Root>
Root *addRoot(EditorContext *context)
{
    auto *root = new Root(context, nullptr);
    context->treeWidget->addTopLevelItem(root);
    return root;
}

} // namespace

void buildObjectTree(EditorContext *context)
{
    // The items' completer rows wait for one sort and one append; also when
    // a root throws, since its items stay in the tree.
    CompleterModel *names = CompleterModel::of(context->completer);
    names->beginBuild();
    const auto appendNames = qScopeGuard([names] { names->endBuild(); });
    context->personRoot = addRoot<PersonRootItem>(context);
    context->locationRoot = addRoot<LocationRootItem>(context);
    context->bibliographyRoot = addRoot<BibliographyRootItem>(context);
    context->philRoot = addRoot<PhilRootItem>(context);
    context->histRoot = addRoot<HistRootItem>(context);
    context->textRoot = addRoot<TextRootItem>(context);
    context->introRoot = addRoot<IntroRootItem>(context);
}
