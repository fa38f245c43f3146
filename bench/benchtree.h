// The object tree of an edition as the central widget builds it, for the
// benchmarks that time the desktop program: the tree widget, the collator,
// a completer over the model of object names set up as the central widget
// sets it up, and the tab widget forms open in, all in one editing context.
//
// Invariant: `context` points into this object; it lives no longer than it.
#pragma once

#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "tree/completermodel.h"
#include "tree/itemcollator.h"
#include "tree/objecttree.h"

#include <QCollator>
#include <QCompleter>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

namespace bench {

struct ObjectTree
{
    // Builds the tree of `store`.
    explicit ObjectTree(spec::v1_0::DirFrontend *store)
    {
        auto *completer = new QCompleter(&tree);
        completer->setModel(new CompleterModel(completer));
        completer->setModelSorting(QCompleter::CaseSensitivelySortedModel);
        context.frontend = store;
        context.tabWidget = &tabs;
        context.treeWidget = &tree;
        context.completer = completer;
        context.collator = collator.get();
        buildObjectTree(&context);
    }

    QTabWidget tabs;
    QTreeWidget tree;
    std::unique_ptr<QCollator> collator = createItemCollator();
    EditorContext context;
};

} // namespace bench
