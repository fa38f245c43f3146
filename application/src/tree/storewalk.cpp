/*
 * Collects parentless items in a local list while walking the store, sorts that list, and hands it
 * to the builder only on return. An exception from the walk or the sort becomes a warning box,
 * shown before the children join. The result tells the caller which way it went.
 */
#include "tree/storewalk.h"

#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "frontend.h"
#include "tree/baseitem.h"
#include "tree/siblingorder.h"
#include "values_v1_0.h"

#include <QCollator>
#include <QMessageBox>
#include <QScopeGuard>

#include <memory>

namespace {

void showWalkFailure(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

bool fillFromStore(BaseItem *builder, const QByteArray &prefix, ChildOrder order, const QString &errorTitle,
                   const QString &errorText, const std::function<BaseItem *(const QByteArray &key, quint64 id)> &create)
{
    const SyncFrontend *store = builder->context->frontend;
    // The children join the builder once, after the sort: each child that
    // joins alone costs the builder a search of its subtree and a heap block.
    QList<QTreeWidgetItem *> children;
    // Runs on failure too, so the items made before it get an owner.
    const auto adopt = qScopeGuard([&] { builder->addChildren(children); });
    const bool walked = runReportingExceptions(
        [&] {
            store->forEachWithPrefix(prefix, [&](int, const QByteArray &key, spec::Value *value) {
                auto *reference = dynamic_cast<spec::v1_0::anon_value::value_ObjectRef *>(value);
                if (!reference)
                    throw FrontendException(QStringLiteral("invalid value type requested"));
                // Owns the item until the list holds it: if append throws, the item is deleted.
                std::unique_ptr<BaseItem> child(create(key, quint64(reference->id)));
                children.append(child.get());
                child.release();
            });
            if (order == ChildOrder::ByLabel)
                sortByLabel(children, *builder->context->collator);
            else
                sortInOrder(children);
        },
        [&](const QString &message) { showWalkFailure(errorTitle, errorText + message); });
    // placeAmongSiblings searches by halving, which needs sorted siblings; the mark makes it sort
    // them all first.
    if (!walked)
        markChildrenUnsorted(builder);
    return walked;
}
