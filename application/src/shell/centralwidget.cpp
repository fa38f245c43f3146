/*
 * Ties one directory's store to the object tree, the completer and the form tabs through a shared
 * editing context, which the constructor fills before it builds the tree. A double click on an
 * item runs through openTreeItem and openDataItem, which either shows the form registered in
 * openForms for that object and language or builds and registers one. Leaving a tab commits its
 * form in tabChanged; closing one commits it in closeTab, and deletePage then drops it from
 * openForms and deletes it. The destructor takes everything down in a fixed order, the store after
 * the pages, tree items and names.
 */
#include "shell/centralwidget.h"

#include "datadirlock.h"
#include "dirfrontend_v1_0.h"
#include "edition/committableform.h"
#include "edition/formerrors.h"
#include "edition/languages.h"
#include "edition/presetpreload.h"
#include "edition/savestateindicator.h"
#include "edition/usersettings.h"
#include "forms/editform.h"
#include "search/searchform.h"
#include "shell/mainwindow.h"
#include "shell/overwriteprompt.h"
#include "spec_v1_0.h"
#include "tree/baseitem.h"
#include "tree/completermodel.h"
#include "tree/dataitem.h"
#include "tree/itemcollator.h"
#include "tree/letteritem.h"
#include "tree/objecttree.h"
#include "tree/parentitem.h"

#include <QCollator>
#include <QCompleter>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidgetItemIterator>

CentralWidget::CentralWidget(const QString &dir, MainWindow *window)
    : QWidget(window), mainWindow(window)
{
    ui.setupUi(this);

    // A preset directory read since the program started comes as it is.
    PresetPreload::Edition preloaded = PresetPreload::take(dir);
    // A preloaded store brings its own lock and is not loaded again; otherwise both are made here
    // and load() runs further down, once the lock is held.
    const bool loaded = bool(preloaded.store);
    store = loaded ? std::move(preloaded.store) : std::make_unique<spec::v1_0::DirFrontend>(QDir(dir));
    lock = loaded ? std::move(preloaded.lock) : std::make_unique<DataDirLock>(QDir(dir));
    store->confirmOverwrite = [window](const QStringList &files) { return askToOverwrite(window, files); };
    // The context only borrows these pointers; the store and the collator stay owned by the
    // members.
    context.frontend = store.get();
    context.tabWidget = ui.tabWidget;
    context.languageCombo = ui.comboBox;
    context.host = this;
    context.treeWidget = ui.treeWidget;

    collator = createItemCollator();
    context.collator = collator.get();

    // The indicator must exist before the first connect below, which names it as the sender.
    placeSaveStateIndicator();
    createCompleter();

    connect(context.saveStateIndicator, SIGNAL(clicked()), this, SLOT(saveCurrentTab()));
    connect(ui.lineEdit, SIGNAL(returnPressed()), this, SLOT(filterTreeItems()));
    connect(ui.treeWidget, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(treeWidgetContextMenu(QPoint)));
    connect(ui.treeWidget, SIGNAL(itemDoubleClicked(QTreeWidgetItem *, int)), this,
            SLOT(openTreeItem(QTreeWidgetItem *)));
    connect(ui.treeWidget, SIGNAL(currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)), this,
            SLOT(currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)));
    connect(ui.tabWidget, SIGNAL(tabCloseRequested(int)), this, SLOT(tabCloseRequested(int)));
    connect(ui.tabWidget, SIGNAL(currentChanged(int)), this, SLOT(tabChanged(int)));

    // Mouse presses go to the tab bar and to the tree's viewport, not to this widget, so it has to
    // filter their events to see them.
    ui.tabWidget->tabBar()->installEventFilter(this);
    ui.treeWidget->viewport()->installEventFilter(this);

    restoreSplitter();
    if (!loaded)
        store->load();

    // The entries come first, since choosing an index in an empty box has no effect.
    fillLanguageCombo(ui.comboBox);
    ui.comboBox->setCurrentIndex(UserSettings().presetLanguage());

    buildObjectTree(&context);
}

// The parts are deleted by hand because QWidget's destructor deletes child widgets only after the
// members, the store among them, are gone. Pages and tree items would then outlive the store.
CentralWidget::~CentralWidget()
{
    storeSplitterState();
    for (int index = ui.tabWidget->count() - 1; index >= 0; --index)
        delete ui.tabWidget->widget(index);
    for (int index = ui.comboBox->count() - 1; index >= 0; --index)
        ui.comboBox->removeItem(index);
    for (int index = ui.treeWidget->topLevelItemCount() - 1; index >= 0; --index)
        delete ui.treeWidget->topLevelItem(index);
    // The names go before the store: freeing their rows frees a large block,
    // and the C library's allocator then merges every small block freed
    // before it, after the store millions of them.
    context.completer->model()->removeRows(0, context.completer->model()->rowCount());
    // The lock is released later, when the members are destroyed after this body, so the directory
    // stays locked until the store is gone.
    store.reset();
    delete context.saveStateIndicator;
}

void CentralWidget::storeSplitterState()
{
    // Writing the settings file syncs it to the disk: not for the same bytes.
    UserSettings settings;
    const QByteArray state = ui.splitter->saveState();
    if (settings.value(UserSettings::treeTabSplitterKey).toByteArray() != state)
        settings.setValue(UserSettings::treeTabSplitterKey, state);
}

void CentralWidget::placeSaveStateIndicator()
{
    context.saveStateIndicator = new SaveStateIndicator(this);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(context.saveStateIndicator);
    ui.formLayout->addRow(row);
}

void CentralWidget::createCompleter()
{
    context.completer = new QCompleter(this);
    context.completer->setModel(new CompleterModel(context.completer));
    context.completer->setMaxVisibleItems(15);
    context.completer->setWrapAround(false);
    // This promises the completer that the rows are in case-sensitive order, which lets it search
    // by bisection. A model that broke the order could hide matching names.
    context.completer->setModelSorting(QCompleter::CaseSensitivelySortedModel);
}

void CentralWidget::restoreSplitter()
{
    const QByteArray state = UserSettings().value(UserSettings::treeTabSplitterKey).toByteArray();
    // Restoring fails when nothing usable is stored, as on a first start. The sizes set here are
    // then provisional, and showEvent replaces them.
    splitterUnset = !ui.splitter->restoreState(state);
    if (splitterUnset)
        ui.splitter->setSizes({5, 10});
}

void CentralWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sizes given before the splitter has its width are not kept in their
    // ratio; once the first layout is done, the tree pane gets its third.
    if (splitterUnset) {
        // Cleared at once, so that a later show leaves the sizes the user has chosen.
        splitterUnset = false;
        // The splitter is the timer's context object: if it is deleted before the timer fires, the
        // lambda is not run.
        QTimer::singleShot(0, ui.splitter, [splitter = ui.splitter] {
            // A width of 1200 gives 400 for the tree and 800 for the tabs.
            const int width = splitter->width();
            splitter->setSizes({width * 5 / 15, width * 10 / 15});
        });
    }
}

// Hides the data items whose first column lacks the text, without regard to case: "liber" keeps
// "Liber II". Items of other kinds are never hidden here, so a group stays visible even when
// nothing in it matches. An empty text shows every data item again.
void CentralWidget::filterTreeItems()
{
    const QString text = ui.lineEdit->text();
    const QList<QTreeWidgetItem *> found = ui.treeWidget->findItems(text, Qt::MatchContains | Qt::MatchRecursive, 0);
    const QSet<QTreeWidgetItem *> shown(found.begin(), found.end());
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
        if (dynamic_cast<DataItem *>(*it))
            (*it)->setHidden(!text.isEmpty() && !shown.contains(*it));
    }
}

void CentralWidget::treeWidgetContextMenu(QPoint point)
{
    // Over an empty area itemAt gives null, the cast stays null and no menu opens.
    if (auto *item = dynamic_cast<BaseItem *>(ui.treeWidget->itemAt(point)))
        item->contextMenu(ui.treeWidget->viewport()->mapToGlobal(point));
}

bool CentralWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (watched == ui.tabWidget->tabBar() && press->button() == Qt::RightButton) {
            showTabMenu(press->pos());
            // The menu has already been closed by now; returning false still passes the press on
            // to the tab bar.
            return false;
        }
        if (watched == ui.treeWidget->viewport() && press->button() == Qt::LeftButton) {
            QTreeWidgetItem *item = ui.treeWidget->itemAt(press->pos());
            if (dynamic_cast<DataItem *>(item)) {
                // startDrag returns only when the drag is over, and the tree then still gets the
                // press. The second press of a double click is an event of another type and starts
                // no drag.
                startDrag(item);
                return false;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CentralWidget::startDrag(QTreeWidgetItem *item)
{
    // The drag takes ownership of the mime data and Qt deletes the drag afterwards, so neither is
    // deleted here. Only the item's label travels, as plain text.
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setText(item->text(0));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void CentralWidget::showTabMenu(const QPoint &position)
{
    QTabBar *bar = ui.tabWidget->tabBar();
    // The index is -1 when the press is beside the tabs.
    const int index = bar->tabAt(position);
    QMenu menu;
    QAction *closeOthers = menu.addAction(QStringLiteral("Close other tabs"));
    closeOthers->setEnabled(ui.tabWidget->count() > 1);
    if (menu.exec(bar->mapToGlobal(position)) != closeOthers)
        return;
    // Running from the last tab down keeps the numbers of the tabs still to visit, and that of the
    // spared one, valid for the comparison. With index -1 no tab is spared by number, and the
    // count test stops the loop at one: of three tabs, 2 and 1 close and 0 stays. A form that
    // remains unsaved keeps its tab as well.
    for (int tab = ui.tabWidget->count() - 1; tab >= 0 && ui.tabWidget->count() > 1; --tab) {
        if (tab != index)
            closeTab(tab, Unsaved::KeepOpen);
    }
}

void CentralWidget::searchItems()
{
    (new SearchForm(&context, this))->show();
}

void CentralWidget::dumpTree()
{
    for (int index = 0; index < ui.treeWidget->topLevelItemCount(); ++index) {
        if (auto *root = dynamic_cast<ParentItem *>(ui.treeWidget->topLevelItem(index)))
            root->dump();
    }
}

void CentralWidget::showStatus(const QString &text, int milliseconds)
{
    if (mainWindow)
        mainWindow->showStatus(text, milliseconds);
}

void CentralWidget::withdrawStatus(const QString &text)
{
    if (mainWindow)
        mainWindow->withdrawStatus(text);
}

void CentralWidget::dumpFrontend()
{
    store->dump();
}

// --- Tabs and forms ---

void CentralWidget::openTreeItem(QTreeWidgetItem *item)
{
    // The selector's row number is taken as the language number, so its entries must stand in the
    // order 0 "en", 1 "de".
    openDataItem(item, curspec::LanguageId(ui.comboBox->currentIndex()));
}

namespace {

// Returns the title of the tab of a form whose object is labelled `label`.
QString formTitle(const QString &label, int language)
{
    return label + QStringLiteral(" - ") + languageIdentifier(language);
}

} // namespace

void CentralWidget::openDataItem(QTreeWidgetItem *item, curspec::LanguageId language)
{
    auto *data = dynamic_cast<DataItem *>(item);
    if (!data)
        return;
    // A missing key gives null, so this lookup is what keeps an object to one form per language.
    if (CommittableForm *form = openForms.value(FormKey{data->id, int(language)})) {
        showForm(form);
        return;
    }
    // If the form's constructor throws, neither the tab nor the entry in openForms is made.
    runReportingFormError(&context, Q_FUNC_INFO, QStringLiteral("Error opening form: "), [&] {
        auto *form = new EditForm(&context, data, language);
        // A letter's title leads with its book: "Liber II, Epistula 7 - de".
        ui.tabWidget->addTab(form, item->icon(0), formTitle(itemTitle(item), language));
        // The first tab becomes current inside addTab, so tabChanged can run before the form is
        // registered here.
        openForms.insert(form->formKey(), form);
        showForm(form);
    });
}

void CentralWidget::showForm(CommittableForm *form)
{
    // The map holds forms by their committable side; the dynamic cast crosses over to the widget
    // side of the same object.
    ui.tabWidget->setCurrentWidget(dynamic_cast<QWidget *>(form));
}

// Selecting an item brings its form forward only if one is already open in the selected language;
// it opens none, unlike a double click.
void CentralWidget::currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    auto *data = dynamic_cast<DataItem *>(current);
    if (!data)
        return;
    if (CommittableForm *form = openForms.value(FormKey{data->id, ui.comboBox->currentIndex()}))
        showForm(form);
}

// Called after the change, so the page just left is known only from previousPage. That pointer
// turns null when its page is deleted, and then nothing is committed. When the last tab goes, the
// index is -1 and the current page is null, which the casts below pass over.
void CentralWidget::tabChanged(int index)
{
    QWidget *current = ui.tabWidget->widget(index);
    // Closing a tab before the current one shifts the index but leaves the
    // current page where it is: nothing was left, nothing is committed.
    if (previousPage != current) {
        if (auto *form = dynamic_cast<CommittableForm *>(previousPage.data()))
            form->commitChanges();
    }
    previousPage = current;
    // The other language's form of a letter may have changed its
    // annotations meanwhile.
    if (auto *form = qobject_cast<EditForm *>(current))
        form->reloadAnnotations();
}

void CentralWidget::saveCurrentTab()
{
    if (auto *form = dynamic_cast<CommittableForm *>(ui.tabWidget->currentWidget()))
        form->commitChanges();
}

void CentralWidget::closeTab(int index, Unsaved unsaved)
{
    QWidget *page = ui.tabWidget->widget(index);
    if (auto *form = dynamic_cast<CommittableForm *>(page)) {
        form->commitChanges();
        // Its edits live only in memory now: closing the form would leave
        // nothing to save them from at the next attempt.
        if (form->isUnsaved() && unsaved == Unsaved::KeepOpen)
            return;
    }
    deletePage(page);
}

void CentralWidget::deletePage(QWidget *page)
{
    // The key is read while the form still exists. An entry left behind would make openDataItem
    // show a deleted form.
    if (auto *form = dynamic_cast<CommittableForm *>(page))
        openForms.remove(form->formKey());
    // Out of the tabs first, so that the change of the current tab it causes
    // meets whole pages only; the page it leaves needs no second commit.
    if (previousPage == page)
        previousPage = nullptr;
    // removeTab only takes the page out of the tabs and does not delete it, hence the delete that
    // follows.
    ui.tabWidget->removeTab(ui.tabWidget->indexOf(page));
    delete page;
}

void CentralWidget::tabCloseRequested(int index)
{
    closeTab(index, Unsaved::KeepOpen);
}

void CentralWidget::closeAllTabs()
{
    // Unsaved::Close is what lets this loop end: with KeepOpen, a form that cannot be saved would
    // stay at index 0 and be tried again forever.
    while (ui.tabWidget->count() > 0)
        closeTab(0, Unsaved::Close);
}

void CentralWidget::deleteAllTabs()
{
    // No commit comes in through tabChanged either: if the deleted page was current, deletePage
    // has cleared previousPage, and otherwise the current page does not change.
    while (ui.tabWidget->count() > 0)
        deletePage(ui.tabWidget->widget(0));
}

QStringList CentralWidget::commitAllTabs()
{
    QStringList unsaved;
    for (int index = 0; index < ui.tabWidget->count(); ++index) {
        auto *form = dynamic_cast<CommittableForm *>(ui.tabWidget->widget(index));
        if (!form)
            continue;
        form->commitChanges();
        if (!form->isUnsaved())
            continue;
        const QString failure = form->saveFailure();
        const QString title = ui.tabWidget->tabText(index);
        unsaved << (failure.isEmpty() ? title : title + QStringLiteral(": ") + failure);
    }
    return unsaved;
}

void CentralWidget::commitDataItemForms(DataItem *item)
{
    for (int language : {0, 1}) {
        if (CommittableForm *form = openForms.value(FormKey{item->id, language}))
            form->commitChanges();
    }
}

void CentralWidget::closeDataItemForms(DataItem *item)
{
    // Unlike a tab the user closes, a form still unsaved after its commit is deleted here all the
    // same.
    for (int language : {0, 1}) {
        if (CommittableForm *form = openForms.value(FormKey{item->id, language})) {
            form->commitChanges();
            deletePage(dynamic_cast<QWidget *>(form));
        }
    }
}

void CentralWidget::relabelDataItemForms(DataItem *item, const QString &name)
{
    for (int language : {0, 1}) {
        if (CommittableForm *form = openForms.value(FormKey{item->id, language})) {
            // The tab is looked up by its page, since tab numbers shift as others close. The name
            // is used as given, without itemTitle, so the caller passes the full title, a letter's
            // book included.
            const int index = ui.tabWidget->indexOf(dynamic_cast<QWidget *>(form));
            ui.tabWidget->setTabText(index, formTitle(name, language));
        }
    }
}
