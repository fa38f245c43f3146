// CentralWidget: the main window's central widget while a data directory is
// open. It owns the directory's store, the editing context, the object tree
// (language selector, filter field, tree) on the left and the tabs of open
// forms on the right, and lives exactly as long as the directory is open.
// It is the context's EditionHost: its status messages go to the main
// window's status bar.
//
// Invariants: the context's store, tree, roots, collator and completer exist
// from the end of the constructor to the destructor; the roots go before the
// store. Whoever deletes a CentralWidget closes its tabs first
// (`closeAllTabs`, or `commitAllTabs` and `deleteAllTabs`), so that every
// form is committed, once, while the store lives.
// A constructor that throws leaves nothing behind.
#pragma once

#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/formkey.h"
#include "enums_v1_0.h"
#include "ui_centralwidget.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class CommittableForm;
class DataDirLock;
class DataItem;
class MainWindow;
class QCollator;

namespace spec {
namespace v1_0 {
class DirFrontend;
} // namespace v1_0
} // namespace spec

class CentralWidget : public QWidget, public EditionHost
{
    Q_OBJECT

public:
    // Opens `dir`: locks it, creates and loads the store and builds the
    // tree. Throws the store's Exception when the directory is locked by
    // another program or cannot be loaded.
    CentralWidget(const QString &dir, MainWindow *window);
    ~CentralWidget() override;

    // Shows `text` in the main window's status bar, when there is a main window.
    void showStatus(const QString &text, int milliseconds) override;
    void withdrawStatus(const QString &text) override;
    // Switches to the form of `item` in `language`, opening it in a new tab
    // when none is open; roots, groups and books have no form. A form that
    // cannot be built is reported in the status bar and not opened.
    void openDataItem(QTreeWidgetItem *item, curspec::LanguageId language) override;
    // The same for a language given as its index (0 "en", 1 "de"), as the
    // language selectors and result rows hold it.
    void openDataItem(QTreeWidgetItem *item, int language) { openDataItem(item, curspec::LanguageId(language)); }
    // Commits every open form. Returns one line for each form that holds
    // unsaved edits afterwards, "<tab title>: <why its save failed>" (the
    // title alone when no reason is known): empty iff all are saved.
    QStringList commitAllTabs();
    // Closes every tab without committing its form, for a caller that has
    // just committed them all (commitAllTabs).
    void deleteAllTabs();
    void dumpTree();
    void dumpFrontend();

    EditorContext *editorContext() { return &context; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void relabelDataItemForms(DataItem *item, const QString &name) override;
    void commitDataItemForms(DataItem *item) override;
    void closeDataItemForms(DataItem *item) override;
    void openTreeItem(QTreeWidgetItem *item);
    void tabCloseRequested(int index);
    void tabChanged(int index);
    void saveCurrentTab();
    // Commits and closes every tab, from the first.
    void closeAllTabs();
    void treeWidgetContextMenu(QPoint point);
    void searchItems();

private slots:
    void filterTreeItems();

private:
    void placeSaveStateIndicator();
    void createCompleter();
    void restoreSplitter();
    // Stores the splitter's state under "treeTabSplitter" unless it is stored already.
    void storeSplitterState();
    void showTabMenu(const QPoint &position);
    void startDrag(QTreeWidgetItem *item);
    // What closing a tab does with a form still unsaved after its commit.
    enum class Unsaved { KeepOpen, Close };
    // Commits the form of page `index` (when it is one), forgets it and
    // deletes the page, unless the form stays unsaved and `unsaved` says
    // KeepOpen.
    void closeTab(int index, Unsaved unsaved);
    // Forgets the page and deletes it; a form on it is not committed.
    void deletePage(QWidget *page);
    void showForm(CommittableForm *form);

    Ui_CentralWidget ui;
    MainWindow *mainWindow;
    EditorContext context;
    QMap<FormKey, CommittableForm *> openForms;
    // The page that was current before the last change of tab: a page, not
    // an index, since closing and moving tabs shift the indexes.
    QPointer<QWidget> previousPage;
    // Held from before the load until after the store is gone.
    std::unique_ptr<DataDirLock> lock;
    std::unique_ptr<spec::v1_0::DirFrontend> store;
    std::unique_ptr<QCollator> collator;
    bool splitterUnset = false;
};
