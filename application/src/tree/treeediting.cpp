#include "tree/treeediting.h"

#include "datadirlayout_v1_0.h"
#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "edition/formerrors.h"
#include "edition/windowfit.h"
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

// Returns the refusal of `name` when its file name would pass what file
// systems take, stated in characters of that very name; empty when it fits.
QString tooLongNotice(const QString &name)
{
    const QString fitting = spec::v1_0::layout::fittingObjectName(name);
    if (fitting.size() == name.size())
        return QString();
    return QStringLiteral("Name too long: only the first %1 of its %2 characters fit in a file name")
        .arg(fitting.toUcs4().size())
        .arg(name.toUcs4().size());
}

QString nameLabel(const QString &refusal)
{
    const QString label = QStringLiteral("Name:");
    return refusal.isEmpty() ? label : refusal + QLatin1Char('\n') + label;
}

// Asks for a name as QInputDialog::getText does, first offering `offered`,
// in a dialog wide enough to show its title whole. Returns true iff the user
// accepted; then `typed` holds what the field held.
bool askText(QWidget *parent, const QString &title, const QString &label, const QString &offered, QString *typed)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(offered);
    const QSize titled(titleBarWidth(&dialog, title), 0);
    dialog.resize(boundedToScreen(&dialog, dialog.sizeHint().expandedTo(titled)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *typed = dialog.textValue();
    return true;
}

void renameObject(ObjectItem *item, const QString &word)
{
    askName(item, QStringLiteral("Rename ") + word, item->text(0), QStringLiteral("Error renaming: "),
            [item](const QString &name) {
                renameObjectTo(item, name);
                return QString();
            });
}

void deleteObject(ObjectItem *item, const QString &word)
{
    EditorContext *context = item->context;
    if (!confirm(QStringLiteral("Delete ") + word, deleteQuestion(word, item->text(0))))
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

QString attemptReporting(EditorContext *context, const QString &failurePrefix, const std::function<QString()> &attempt)
{
    QString report;
    runReportingExceptions([&] { report = attempt(); },
                           [&](const QString &message) { report = failurePrefix + message; });
    if (!report.isEmpty())
        showReport(context, report);
    return report;
}

bool runReporting(EditorContext *context, const QString &failurePrefix, const std::function<void()> &action)
{
    // Only a failure, which carries the prefix, leaves a report.
    return attemptReporting(context, failurePrefix, [&] {
               action();
               return QString();
           }).isEmpty();
}

void askName(BaseItem *item, const QString &title, const QString &initial, const QString &failurePrefix,
             const std::function<QString(const QString &name)> &attempt)
{
    QString offered = initial;
    QString refusal;
    for (;;) {
        QString typed;
        const bool accepted = askText(item->treeWidget(), title, nameLabel(refusal), offered, &typed);
        const QString name = typed.simplified();
        if (!accepted || name.isEmpty())
            return;
        refusal = attemptReporting(item->context, failurePrefix, [&] {
            const QString notice = tooLongNotice(name);
            return notice.isEmpty() ? attempt(name) : notice;
        });
        if (refusal.isEmpty())
            return;
        offered = typed;
    }
}

QString deleteQuestion(const QString &word, const QString &title)
{
    return QStringLiteral("Do you really want to delete this ") + word + QStringLiteral(" \"") + title
        + QStringLiteral("\"?");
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
    askName(parent, title, QString(), QStringLiteral("Error creating: "), [&](const QString &name) {
        const QByteArray key = treeactions::classKey(prefix, classDecl, name);
        if (context->frontend->contains(key))
            return quotedNotice(noticeWord, name);
        const quint64 id = treeactions::addReference(*context->frontend, key);
        if (id != 0) {
            makeItem(key, id);
            placeAmongSiblings(parent->child(parent->childCount() - 1));
        }
        return QString();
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
