#include "tree/treeediting.h"

#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "edition/formerrors.h"
#include "frontend.h"
#include "tree/baseitem.h"
#include "tree/completermodel.h"
#include "tree/objectitem.h"
#include "tree/siblingorder.h"
#include "tree/treeactions.h"

#include <QCompleter>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <memory>

namespace treeediting {

namespace {

QString quotedNotice(const QString &word, const QString &name)
{
    return word + QStringLiteral(" \"") + name + QStringLiteral("\" already exists");
}

QStandardItemModel *completerModel(EditorContext *context)
{
    return qobject_cast<QStandardItemModel *>(context->completer->model());
}

void renameObject(ObjectItem *item, const QString &word)
{
    EditorContext *context = item->context;
    const QString title = QStringLiteral("Rename ") + word;
    const QString name = askName(item->treeWidget(), title, item->text(0));
    if (name.isEmpty())
        return;
    runReporting(context, QStringLiteral("Error renaming: "), [&] { renameObjectTo(item, name); });
}

void deleteObject(ObjectItem *item, const QString &word)
{
    EditorContext *context = item->context;
    if (!confirm(QStringLiteral("Delete ") + word, QStringLiteral("Do you really want to delete this ") + word
                                                       + QLatin1Char('?')))
        return;
    runReporting(context, QStringLiteral("Error deleting: "), [&] {
        // The reference goes first, so the commit of the closing forms finds
        // nothing to write and the object's file is not written again.
        context->frontend->removeValue(item->key);
        context->host->closeDataItemForms(item);
        if (QStandardItemModel *model = completerModel(context))
            model->removeRows(item->completerItem->row(), 1);
        delete item;
    });
}

} // namespace

void renameObjectTo(ObjectItem *item, const QString &name)
{
    EditorContext *context = item->context;
    const QByteArray renamed = treeactions::classKey(item->key, item->classDecl, name);
    // The store refuses to move a value onto its own key; for the user the
    // unchanged name is no change at all.
    if (renamed == item->key)
        return;
    // Throws before anything below when the name is in use or the new file
    // cannot be written: the store then keeps the old key.
    context->frontend->moveValue(item->key, renamed);
    item->setText(0, name);
    placeAmongSiblings(item);
    item->key = renamed;
    context->host->relabelDataItemForms(item, name);
    item->completerItem->setText(name);
    CompleterModel::of(context->completer)->placeRenamed(item->completerItem);
}

int execMenu(const QPoint &globalPos, const QStringList &entries)
{
    const std::unique_ptr<QMenu> menu(new QMenu);
    QList<QAction *> actions;
    for (const QString &entry : entries)
        actions << menu->addAction(entry);
    return actions.indexOf(menu->exec(globalPos));
}

bool runReporting(EditorContext *context, const QString &failurePrefix, const std::function<void()> &action)
{
    return runReportingExceptions(action, [&](const QString &message) { showReport(context, failurePrefix + message); });
}

QString askName(QTreeWidget *tree, const QString &title, const QString &initial)
{
    bool accepted = false;
    const QString name = QInputDialog::getText(tree, title, QStringLiteral("Name:"), QLineEdit::Normal, initial, &accepted);
    return accepted ? name.simplified() : QString();
}

bool confirm(const QString &title, const QString &text)
{
    return QMessageBox::question(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void addObject(BaseItem *parent, const QString &title, const QString &noticeWord, const QByteArray &prefix,
               const spec::KeyDecl *classDecl, const std::function<void(const QByteArray &key, quint64 id)> &makeItem)
{
    EditorContext *context = parent->context;
    const QString name = askName(parent->treeWidget(), title, QString());
    if (name.isEmpty())
        return;
    runReporting(context, QStringLiteral("Error creating: "), [&] {
        const QByteArray key = treeactions::classKey(prefix, classDecl, name);
        if (context->frontend->contains(key)) {
            showReport(context, quotedNotice(noticeWord, name));
            return;
        }
        const quint64 id = treeactions::addReference(*context->frontend, key);
        if (id == 0)
            return;
        makeItem(key, id);
        placeAmongSiblings(parent->child(parent->childCount() - 1));
    });
}

void objectMenu(ObjectItem *item, const QPoint &globalPos, const QString &word)
{
    switch (execMenu(globalPos, {QStringLiteral("Rename ") + word, QStringLiteral("Delete ") + word})) {
    case 0:
        renameObject(item, word);
        break;
    case 1:
        deleteObject(item, word);
        break;
    default:
        break;
    }
}

} // namespace treeediting
