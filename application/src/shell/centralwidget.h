// CentralWidget: the main window's central widget while a data directory is
// open. It owns the directory's store, the editing context, the object tree
// (language selector, filter field, tree) on the left and the tabs of open
// forms on the right, and lives exactly as long as the directory is open.
//
// Invariants: the context's store, tree, roots, collator and completer exist
// from the end of the constructor to the destructor; the roots go before the
// store. Whoever deletes a CentralWidget closes its tabs first
// (`closeAllTabs`), so that every form is committed while the store lives.
// A constructor that throws leaves nothing behind.
#pragma once

#include "editorcontext.h"
#include "formkey.h"
#include "ui_centralwidget.h"

#include <QMap>
#include <QWidget>

#include <memory>

class CommittableForm;
class DataItem;
class QCollator;

class CentralWidget : public QWidget
{
    Q_OBJECT

public:
    // Opens `dir`: creates and loads the store and builds the tree. Throws
    // the store's Exception when the directory cannot be loaded.
    CentralWidget(const QString &dir, MainWindow *window);
    ~CentralWidget() override;

    // Switches to the form of `item` in `language`; roots, groups and books
    // have no form.
    void openDataItem(QTreeWidgetItem *item, int language);
    // Commits every open form. Returns true iff none holds unsaved edits afterwards.
    bool commitAllTabs();
    void dumpTree();
    void dumpFrontend();

    EditorContext *editorContext() { return &context; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void relabelDataItemForms(DataItem *item, QString name);
    void closeDataItemForms(DataItem *item);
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
    void buildTree();
    void showTabMenu(const QPoint &position);
    void startDrag(QTreeWidgetItem *item);
    // Commits the form of page `index` (when it is one), forgets it and deletes the page.
    void closeTab(int index);
    void showForm(CommittableForm *form);

    Ui_CentralWidget ui;
    EditorContext context;
    QMap<FormKey, CommittableForm *> openForms;
    int previousTabIndex;
    std::unique_ptr<spec::v1_0::DirFrontend> store;
    std::unique_ptr<QCollator> collator;
    bool splitterUnset = false;
};
