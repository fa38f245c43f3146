// The central widget on a copy of the sample edition: its form, the tree it
// builds, the filter, the splitter, the tabs and their menu, the drag
// source, the debug dumps, and a constructor that fails.
#include "base32.h"
#include "edition/savestateindicator.h"
#include "exception.h"
#include "fakeform.h"
#include "modaldriver.h"
#include "shell/centralwidget.h"
#include "shell/mainwindow.h"
#include "testenvironment.h"
#include "tree/bibliographyrootitem.h"
#include "tree/dataitem.h"
#include "tree/histrootitem.h"
#include "tree/introrootitem.h"
#include "tree/itemcollator.h"
#include "tree/locationrootitem.h"
#include "tree/personrootitem.h"
#include "tree/philrootitem.h"
#include "tree/textrootitem.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QSettings>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

// The names of the objects in one folder of the edition, in the order the
// tree shows them.
QStringList namesIn(const QString &folder)
{
    QStringList names;
    // Each file name is the base32 form of an object's name, so decoding the directory listing
    // gives the labels without opening the files.
    for (const QString &file : QDir(folder).entryList(QDir::Files))
        names << fromBase32(file);
    // The directory listing is ordered by the encoded names, which need not match the order of the
    // decoded ones. Sorting therefore happens after decoding, with the collator from the tree
    // code.
    const auto collator = createItemCollator();
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return collator->compare(a, b) < 0; });
    return names;
}

// Walks the whole tree from top to bottom and keeps the labels of object items whose own hidden
// flag is clear. Collapsed parents make no difference, so the result depends on the filter and not
// on what is expanded. Roots and other items that are not a DataItem are left out.
QStringList visibleDataItems(QTreeWidget *tree)
{
    QStringList labels;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (dynamic_cast<DataItem *>(*it) && !(*it)->isHidden())
            labels << (*it)->text(0);
    }
    return labels;
}

// As the first argument, this turns the test binary into the dumping program. main() checks for it
// and treeDumpIntoAFileIsInOrderAndComplete() passes it.
const char dumpTreeSwitch[] = "--dump-tree";
// dumpLines() keeps this line along with the dump, so its position in the output shows whether
// anything was written after the action had returned.
const QByteArray dumpReturned = QByteArrayLiteral("--- the dump returned");

// The lines of a tree dump in `output`, the labels as Qt's own message
// handler writes them ("Persons" in quotes), the keys as "key:" lines.
QList<QByteArray> dumpLines(const QByteArray &output)
{
    // Everything that is neither a label, a key nor the end mark is dropped, so unrelated messages
    // of the program do not disturb the comparison. A label with a message prefix in front would
    // be dropped too, so callers strip such prefixes first.
    QList<QByteArray> lines;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith('"') || line.startsWith("key:") || line == dumpReturned)
            lines << line;
    }
    return lines;
}

// The program run with dumpTreeSwitch and an edition: opens the edition in a
// main window, triggers Dump Tree with the standard streams as the parent
// left them and, the moment the action returns, writes dumpReturned straight
// to the standard error.
int dumpTreeAndMarkItsReturn(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared before the window and so destroyed after it: the sandbox is still in place when the
    // closing central widget stores its splitter state.
    SettingsSandbox settings;
    settings.set(QStringLiteral("presetDirectory"), QString::fromLocal8Bit(argv[2]));
    MainWindow window;
    // The exit codes tell the parent which step failed: 2 when the edition did not open, 3 when
    // the mark was not written in full, 0 otherwise.
    if (!window.openCentralWidget())
        return 2;
    window.findChild<QAction *>(QStringLiteral("actionDump_Tree_to_Console"))->trigger();
    // The mark goes out through the system call, past the buffers of stdio and Qt. Dump output
    // still held in a buffer at this moment would reach the file after the mark and show up as a
    // wrong order.
    const QByteArray mark = dumpReturned + '\n';
    return ::write(STDERR_FILENO, mark.constData(), size_t(mark.size())) == mark.size() ? 0 : 3;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so every run has its own settings and its own edition. The widgets are locals of the test
// functions and are gone before cleanup() removes what they work on.
class TestCentralWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void sampleTree();
    void itemIcons_data();
    void itemIcons();
    void completerHoldsEveryObjectSorted();
    void presetLanguage_data();
    void presetLanguage();
    void filterAppliesOnReturn();
    void splitterStartsAtAThirdAndIsKept();
    void constructorFailureLeavesNothing_data();
    void constructorFailureLeavesNothing();
    void clicksBesideItemsAndOnRootsDoNothing();
    void tabsCommitWhenLeft();
    void closeOtherTabs_data();
    void closeOtherTabs();
    void dragCarriesTheLabel();
    void debugDumps();
    void treeDumpIntoAFileIsInOrderAndComplete();
    void unchangedSplitterStateIsNotWrittenAgain();

private:
    // Builds a widget without a parent on the current sample, so the returned pointer is its only
    // owner. Resetting it, or leaving its scope, closes the widget and stores the splitter state.
    std::unique_ptr<CentralWidget> open();

    std::unique_ptr<SettingsSandbox> settings;
    std::unique_ptr<SampleEdition> sample;
};

void TestCentralWidget::init()
{
    settings = std::make_unique<SettingsSandbox>();
    sample = std::make_unique<SampleEdition>();
    // When this check fails, Qt Test skips the test function, so no test runs on an incomplete
    // edition.
    QVERIFY(sample->isValid());
}

void TestCentralWidget::cleanup()
{
    // Taken down in the reverse order of init().
    sample.reset();
    settings.reset();
}

std::unique_ptr<CentralWidget> TestCentralWidget::open()
{
    return std::make_unique<CentralWidget>(sample->path(), nullptr);
}

void TestCentralWidget::form()
{
    auto widget = open();
    EditorContext *context = widget->editorContext();
    QCOMPARE(widget->objectName(), QStringLiteral("CentralWidget"));
    // The context holds the host as an EditionHost pointer, and QCOMPARE needs the same type on
    // both sides, hence the cast.
    QCOMPARE(context->host, static_cast<EditionHost *>(widget.get()));
    QCOMPARE(context->languageCombo->objectName(), QStringLiteral("comboBox"));
    QCOMPARE(context->languageCombo->toolTip(), QStringLiteral("Select language to open and edit objects in"));
    QCOMPARE(context->languageCombo->minimumWidth(), 150);
    auto *filter = widget->findChild<QLineEdit *>("lineEdit");
    QCOMPARE(filter->toolTip(), QStringLiteral("Filter Objects, set empty to show all"));
    QCOMPARE(context->treeWidget->headerItem()->text(0), QStringLiteral("Objects"));
    QCOMPARE(context->treeWidget->columnCount(), 1);
    QCOMPARE(context->treeWidget->contextMenuPolicy(), Qt::CustomContextMenu);
    // The widget's own sorting has to stay off: the top level is not alphabetical (Persons stand
    // before Locations) and would be rearranged by it.
    QVERIFY(!context->treeWidget->isSortingEnabled());
    QVERIFY(context->tabWidget->tabsClosable() && context->tabWidget->isMovable());
    // A QTabWidget reports -1 as long as it has no tabs, so this also shows that a fresh widget
    // opens none.
    QCOMPARE(context->tabWidget->currentIndex(), -1);
    SaveStateIndicator *indicator = context->saveStateIndicator;
    QCOMPARE(indicator->objectName(), QStringLiteral("saveStateIndicator"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Indicates if there are unsaved Changes on current tab"));
    QVERIFY(indicator->isSaved());
    // Icons that share their content have the same cache key, so a different key after
    // setUnsaved() shows that the icon was exchanged, without comparing pixels.
    const qint64 savedIcon = indicator->icon().cacheKey();
    indicator->setUnsaved();
    QVERIFY2(!indicator->isSaved() && indicator->icon().cacheKey() != savedIcon, "unsaved shows the saved icon");
    indicator->setSaved();
    QVERIFY(indicator->isSaved());
    QCOMPARE(context->completer->maxVisibleItems(), 15);
    QVERIFY(!context->completer->wrapAround());
    // This setting promises the completer a model in case-sensitive order, which it then searches
    // on that assumption. completerHoldsEveryObjectSorted() checks that the promise is kept.
    QCOMPARE(context->completer->modelSorting(), QCompleter::CaseSensitivelySortedModel);
}

void TestCentralWidget::sampleTree()
{
    // Created before the widget so that a message box raised while the edition is being read is
    // noticed as well.
    ModalDriver driver;
    auto widget = open();
    EditorContext *context = widget->editorContext();
    QTreeWidget *tree = context->treeWidget;
    QCOMPARE(childLabels(tree->invisibleRootItem()),
             QStringList({"Persons", "Locations", "Bibliography", "Philological Comments", "Historical Comments",
                          "Texts", "Intro"}));
    // The context points at the very items in the tree. First and last are checked by identity,
    // the labels above by text.
    QCOMPARE(tree->topLevelItem(0), context->personRoot);
    QCOMPARE(tree->topLevelItem(6), context->introRoot);
    QCOMPARE(childLabels(context->personRoot), namesIn(sample->file("person")));
    // Locations, bibliography and historical comments have a level of groups between root and
    // objects, one folder per group, so the objects are the children of a group here and not of
    // the root.
    QCOMPARE(childLabels(context->locationRoot->child(0)), namesIn(sample->file("location/place")));
    QCOMPARE(childLabels(context->locationRoot->child(1)), namesIn(sample->file("location/region")));
    QCOMPARE(childLabels(context->bibliographyRoot->child(0)), namesIn(sample->file("bibliography/sources")));
    QCOMPARE(childLabels(context->bibliographyRoot->child(1)), namesIn(sample->file("bibliography/literature")));
    QCOMPARE(childLabels(context->philRoot), namesIn(sample->file("phil-comment")));
    QCOMPARE(childLabels(context->histRoot->child(0)), namesIn(sample->file("hist-comment/event")));
    QCOMPARE(childLabels(context->histRoot->child(2)), namesIn(sample->file("hist-comment/social-group")));
    QCOMPARE(childLabels(context->histRoot->child(3)), namesIn(sample->file("hist-comment/religious-group")));
    QCOMPARE(childLabels(context->introRoot), namesIn(sample->file("intro")));
    QCOMPARE(childLabels(context->textRoot), QStringList({"Liber I", "Liber II"}));
    // Both books hold letters with the same labels, which is why a search for one letter label
    // finds two items in filterAppliesOnReturn().
    for (int book = 0; book < 2; ++book)
        QCOMPARE(childLabels(context->textRoot->child(book)), QStringList({"Epistula 1", "Epistula 2", "Epistula 3"}));
    QVERIFY2(driver.messageBoxes.isEmpty() && driver.unexpected.isEmpty(), "the sample edition showed a message box");
}

void TestCentralWidget::itemIcons_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("depth");   // of the items below the root: 1 children, 2 grandchildren
    QTest::addColumn<QString>("icon");
    QTest::newRow("person") << "Persons" << 1 << ":/images/person_icon.svg";
    QTest::newRow("location") << "Locations" << 2 << ":/images/location_icon.svg";
    QTest::newRow("bibliography") << "Bibliography" << 2 << ":/images/bibliography_icon.svg";
    QTest::newRow("philological comment") << "Philological Comments" << 1 << ":/images/phil_icon.svg";
    QTest::newRow("historical comment") << "Historical Comments" << 2 << ":/images/hist_icon.svg";
    QTest::newRow("introduction section") << "Intro" << 1 << ":/images/intro_icon.svg";
    // The text root appears twice because its two levels have different icons: books at depth 1,
    // letters at depth 2.
    QTest::newRow("book") << "Texts" << 1 << ":/images/book_icon.svg";
    QTest::newRow("letter") << "Texts" << 2 << ":/images/letter_icon.svg";
}

// Every item at that depth below the root shows the icon, and so does the
// completer entry of an object.
void TestCentralWidget::itemIcons()
{
    QFETCH(QString, root);
    QFETCH(int, depth);
    QFETCH(QString, icon);
    auto widget = open();
    EditorContext *context = widget->editorContext();
    QList<QTreeWidgetItem *> items;
    for (int index = 0; index < context->treeWidget->topLevelItemCount(); ++index) {
        if (context->treeWidget->topLevelItem(index)->text(0) == root)
            items << context->treeWidget->topLevelItem(index);
    }
    // Each pass replaces the items by all their children. For "Bibliography" with depth 2 the list
    // goes from the root to its groups and then to the single entries, so only the lowest level
    // reached is checked.
    for (int level = 0; level < depth; ++level) {
        QList<QTreeWidgetItem *> children;
        for (QTreeWidgetItem *item : items) {
            for (int child = 0; child < item->childCount(); ++child)
                children << item->child(child);
        }
        items = children;
    }
    // With an empty list the loop below would check nothing and the row would pass.
    QVERIFY2(!items.isEmpty(), "the sample edition has no such items");
    auto *model = qobject_cast<QStandardItemModel *>(context->completer->model());
    for (QTreeWidgetItem *item : items) {
        QVERIFY2(rendersAs(item->icon(0), icon), qPrintable(item->text(0) + " shows another icon"));
        // Only objects have completer entries to compare. Books and letters are skipped, as
        // completerHoldsEveryObjectSorted() does not expect them in the model either.
        if (!dynamic_cast<DataItem *>(item) || root == QLatin1String("Texts"))
            continue;
        // findItems() matches the whole text exactly by default, so an object whose label merely
        // contains this one is not picked up.
        const QList<QStandardItem *> entries = model->findItems(item->text(0));
        QVERIFY2(!entries.isEmpty() && rendersAs(entries.first()->icon(), icon),
                 qPrintable("the completer offers " + item->text(0) + " with another icon"));
    }
}

void TestCentralWidget::completerHoldsEveryObjectSorted()
{
    auto widget = open();
    EditorContext *context = widget->editorContext();
    auto *model = static_cast<QStandardItemModel *>(context->completer->model());
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->item(row)->text();
    QStringList objects;
    // The expected rows come from the tree itself: items that are objects, have no children and
    // are not letters. Letters are recognised by their label, since "Epistula 1" occurs in each
    // book.
    for (QTreeWidgetItemIterator it(context->treeWidget); *it; ++it) {
        if (dynamic_cast<DataItem *>(*it) && (*it)->childCount() == 0 && !(*it)->text(0).startsWith("Epistula "))
            objects << (*it)->text(0);
    }
    // Plain string comparison, not the tree's collator: it orders by character code, so "Z" comes
    // before "a". That is the case-sensitive order the completer is told to expect.
    std::sort(objects.begin(), objects.end());
    QCOMPARE(rows, objects);
}

void TestCentralWidget::presetLanguage_data()
{
    // A QVariant, so that an invalid value can stand for a setting that was never stored;
    // presetLanguage() then leaves the key out.
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<int>("index");
    QTest::newRow("none") << QVariant() << 0;
    QTest::newRow("de") << QVariant(1) << 1;
    // The combo box has two entries, so 7 names none of them and the first stays selected.
    QTest::newRow("7") << QVariant(7) << 0;
    // 4294967297 cut to 32 bits is 1 and would select the second entry. Expecting 0 makes sure the
    // stored number is not shortened before it is looked up.
    QTest::newRow("2^32 + 1") << QVariant(Q_INT64_C(4294967297)) << 0;
}

void TestCentralWidget::presetLanguage()
{
    QFETCH(QVariant, preset);
    QFETCH(int, index);
    if (preset.isValid())
        settings->set("presetLanguage", preset);
    auto widget = open();
    QComboBox *combo = widget->editorContext()->languageCombo;
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(combo->itemData(1), QVariant(1));
}

void TestCentralWidget::filterAppliesOnReturn()
{
    auto widget = open();
    QTreeWidget *tree = widget->editorContext()->treeWidget;
    auto *filter = widget->findChild<QLineEdit *>("lineEdit");
    const QStringList all = visibleDataItems(tree);

    // Part of a word in the wrong case: it has to match "Rühlbach" anywhere in the label and
    // regardless of case. Typing alone must change nothing, which the comparison before the Return
    // key checks.
    QTest::keyClicks(filter, QStringLiteral("hLBACH"));
    QCOMPARE(visibleDataItems(tree), all);
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(visibleDataItems(tree),
             QStringList({QString::fromUtf8("Amalie von Rühlbach"), QString::fromUtf8("Friedrich von Rühlbach"),
                          QString::fromUtf8("Nachlass Rühlbach")}));

    filter->setText(QStringLiteral("Epistula 2"));
    QTest::keyClick(filter, Qt::Key_Return);
    // One hit in each of the two books.
    QCOMPARE(visibleDataItems(tree), QStringList({"Epistula 2", "Epistula 2"}));

    filter->setText(QStringLiteral("matches nothing"));
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(visibleDataItems(tree), QStringList());
    // The filter hides objects only. Roots and groups stay visible even when nothing below them
    // matches.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!dynamic_cast<DataItem *>(*it))
            QVERIFY2(!(*it)->isHidden(), qPrintable((*it)->text(0) + " was hidden"));
    }

    // Clearing the text does not bring the objects back by itself; the empty filter also has to be
    // applied with Return.
    filter->clear();
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(visibleDataItems(tree), all);
}

void TestCentralWidget::splitterStartsAtAThirdAndIsKept()
{
    // Declared outside the block, because the first widget must be destroyed, and so store its
    // state, before the second one is opened.
    QList<int> kept;
    {
        auto widget = open();
        widget->resize(900, 500);
        widget->show();
        // The splitter gets its real sizes only once the shown window has been laid out, which
        // needs the event loop.
        QTest::qWait(50);
        auto *splitter = widget->findChild<QSplitter *>("splitter");
        const QList<int> sizes = splitter->sizes();
        const int total = sizes[0] + sizes[1];
        // Allows a tenth of the total around three times the tree pane. With a total of 900, three
        // times the pane must lie between 810 and 990, so a pane of 271 to 329 passes.
        QVERIFY2(qAbs(sizes[0] * 3 - total) < total / 10,
                 qPrintable(QStringLiteral("tree pane %1 of %2").arg(sizes[0]).arg(total)));
        splitter->setSizes({total / 2, total - total / 2});
        // Read back instead of taken from the request, since the splitter may adjust the sizes to
        // the limits of its panes.
        kept = splitter->sizes();
    }
    QVERIFY2(settings->contains("treeTabSplitter"), "the splitter state was not stored");
    auto widget = open();
    // The same window size as before; with another width the splitter would share out the space
    // differently and the sizes could not be equal.
    widget->resize(900, 500);
    widget->show();
    QTest::qWait(50);
    QCOMPARE(widget->findChild<QSplitter *>("splitter")->sizes(), kept);
}

void TestCentralWidget::constructorFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // An empty message means that any Exception will do; the text is compared only in the row that
    // gives one.
    QTest::newRow("bad person file") << "person/kvxgezllmfxg45dfoiqee33umu" << QString();
    QTest::newRow("missing directory") << QString() << "No such frontend directory";
}

void TestCentralWidget::constructorFailureLeavesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QString dir = sample->path();
    // A row without a file stands for the missing directory; the other row overwrites an object
    // file with a line the parser has to reject.
    if (file.isEmpty())
        dir += QStringLiteral("/missing");
    else
        QVERIFY(sample->write(file, "no rule fits this line\n"));
    // Stays in place if the constructor returns normally, so the check after the try block can
    // tell success from an exception with any message, even an empty one.
    QString failure = QStringLiteral("no exception");
    try {
        CentralWidget widget(dir, nullptr);
    } catch (const Exception &e) {
        failure = e.message;
    }
    QVERIFY2(failure != QStringLiteral("no exception"), "a damaged directory opened");
    if (!message.isEmpty())
        QCOMPARE(failure, message);
    // C++ does not run the destructor of an object whose constructor threw, so whatever the
    // closing widget normally stores must not appear here.
    QVERIFY2(!settings->contains("treeTabSplitter"), "a failed open stored the splitter");
}

void TestCentralWidget::clicksBesideItemsAndOnRootsDoNothing()
{
    auto widget = open();
    widget->resize(600, 600);
    widget->show();
    QTreeWidget *tree = widget->editorContext()->treeWidget;
    ModalDriver driver;
    // Calls the menu handler directly with a point near the lower left corner of the viewport,
    // meant to lie beside the items.
    widget->treeWidgetContextMenu(QPoint(5, tree->viewport()->height() - 5));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    // Gives a menu or window that opens with a delay the time to appear before its absence is
    // checked.
    QTest::qWait(30);
    QVERIFY2(driver.unexpected.isEmpty() && driver.menuEntries.isEmpty(), "a menu or window appeared");
    QCOMPARE(widget->editorContext()->tabWidget->count(), 0);
}

void TestCentralWidget::tabsCommitWhenLeft()
{
    auto widget = open();
    QTabWidget *tabs = widget->editorContext()->tabWidget;
    // The log is shared with the form and outlives it, so the deletion of a form can still be read
    // from it.
    auto first = std::make_shared<FakeFormLog>();
    auto second = std::make_shared<FakeFormLog>();
    tabs->addTab(new FakeForm(FormKey{1, 0}, true, first), QStringLiteral("one"));
    tabs->addTab(new FakeForm(FormKey{2, 0}, true, second), QStringLiteral("two"));
    // The first tab added became the current one, so this switch leaves it, and its form must
    // write exactly once.
    tabs->setCurrentIndex(1);
    QCOMPARE(first->writes, 1);
    // Clicking the indicator saves the current form without leaving the tab.
    widget->editorContext()->saveStateIndicator->click();
    QCOMPARE(second->writes, 1);
    // Closing the tab before it shifts the current tab's index; the current
    // form was not left and is not committed.
    emit tabs->tabCloseRequested(0);
    QCOMPARE(first->deleted, 1);
    // Still the one commit from the click on the indicator. Closing all tabs then commits the form
    // a second time before it is deleted.
    QCOMPARE(second->commits, 1);
    widget->closeAllTabs();
    QCOMPARE(second->commits, 2);
    QCOMPARE(second->deleted, 1);
    QCOMPARE(tabs->count(), 0);
}

void TestCentralWidget::closeOtherTabs_data()
{
    QTest::addColumn<int>("tabCount");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("entry");
    // The clicked index counts from 0, so index 2 is the tab titled "3", the one that must remain.
    // The number after the entry's text is 1 here and 0 in the row where there is no other tab to
    // close.
    QTest::newRow("third of five") << 5 << 2 << QStringList({"3"}) << "Close other tabs:1";
    QTest::newRow("one tab") << 1 << 0 << QStringList({"1"}) << "Close other tabs:0";
}

void TestCentralWidget::closeOtherTabs()
{
    QFETCH(int, tabCount);
    QFETCH(int, clicked);
    QFETCH(QStringList, left);
    QFETCH(QString, entry);
    auto widget = open();
    widget->resize(800, 500);
    widget->show();
    QTabWidget *tabs = widget->editorContext()->tabWidget;
    // All forms share one log, so its count of deletions is the total over all tabs: 4 when one of
    // five is left.
    auto log = std::make_shared<FakeFormLog>();
    for (int tab = 1; tab <= tabCount; ++tab)
        tabs->addTab(new FakeForm(FormKey{quint64(tab), 0}, true, log), QString::number(tab));
    ModalDriver driver;
    // The answer has to be registered before the press, because the menu has already been dealt
    // with when the press returns, as the checks right after it rely on.
    driver.expect(ModalDriver::choose(QStringLiteral("Close other tabs")));
    QTabBar *bar = tabs->tabBar();
    QTest::mousePress(bar, Qt::RightButton, {}, bar->tabRect(clicked).center());
    QCOMPARE(driver.menuEntries, QStringList({entry}));
    QStringList titles;
    for (int tab = 0; tab < tabs->count(); ++tab)
        titles << tabs->tabText(tab);
    QCOMPARE(titles, left);
    QCOMPARE(log->deleted, tabCount - 1);
}

void TestCentralWidget::dragCarriesTheLabel()
{
    auto widget = open();
    widget->resize(600, 600);
    widget->show();
    QTreeWidget *tree = widget->editorContext()->treeWidget;
    // An item below a collapsed parent has an empty rectangle, and the press would then miss it.
    tree->expandAll();
    QTreeWidgetItem *person = widget->editorContext()->personRoot->child(0);
    const QPoint at = tree->visualItemRect(person).center();
    // The offscreen platform ends a drag at once; Qt deletes the drag object
    // later, so it can still be read right after the press.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QDrag *drag = widget->findChild<QDrag *>();
    QVERIFY2(drag, "a press on an object started no drag");
    const QString dragged = drag->mimeData()->text();
    QCOMPARE(drag->supportedActions(), Qt::MoveAction);
    QCOMPARE(dragged, person->text(0));
    // The press that starts the drag must still select the item as an ordinary press does.
    QCOMPARE(tree->currentItem(), person);
}

void TestCentralWidget::debugDumps()
{
    // The main window takes the edition to open from this setting.
    settings->set("presetDirectory", sample->path());
    MainWindow window;
    QVERIFY(window.openCentralWidget());
    const QByteArray tree = captureConsole([&] {
        window.findChild<QAction *>("actionDump_Tree_to_Console")->trigger();
    });
    QVERIFY2(tree.startsWith("info|void BaseItem::dump()|\"Persons\"\nkey:00000000  "), tree.left(200).constData());
    // A book prints its label only, followed directly by its first letter, while a letter prints
    // its label and then its key.
    QVERIFY2(tree.contains("info|void BaseItem::dump()|\"Liber II\"\ninfo|void BaseItem::dump()|\"Epistula 1\"\nkey:"),
             "a book's letters are not dumped with their keys");
    // Persons appear in the tree dump by key alone; their names are looked for in the store dump
    // below.
    QVERIFY2(!tree.contains("\"Amalie"), "an object item dumped its label");
    const QByteArray store = captureConsole([&] {
        window.findChild<QAction *>("actionDump_Backend_to_Console")->trigger();
    });
    QVERIFY2(store.contains("Amalie von R"), "the store dump misses a person");
}

// With both standard streams in one file, as a user redirects them, the
// labels (message log, standard error) and the keys (standard output)
// alternate as the tree has them, and all of the dump is in the file when
// the action returns.
void TestCentralWidget::treeDumpIntoAFileIsInOrderAndComplete()
{
    settings->set("presetDirectory", sample->path());
    QList<QByteArray> expected;
    {
        MainWindow window;
        QVERIFY(window.openCentralWidget());
        QByteArray dump = captureConsole([&] { window.openCentralWidget()->dumpTree(); });
        // The capture puts message type and function in front of each label. Without them the
        // lines look like those of the child, which uses Qt's own message handler.
        expected = dumpLines(dump.replace("info|void BaseItem::dump()|", ""));
    }
    // Guards against two nearly empty dumps that would agree without proving anything.
    QVERIFY2(expected.size() > 50, "the sample edition gives too short a dump");
    // The mark must be the very last line: dump output that arrives after it shifts the lines and
    // fails the comparison.
    expected << dumpReturned;

    QTemporaryDir dir;
    QProcess child;
    // Merging sends the child's standard error to the same file as its standard output, which is
    // what makes the order of labels and keys visible.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(dir.filePath(QStringLiteral("dump")));
    // Starts this same test binary. With the program name there are three arguments, which is the
    // count main() looks for.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(dumpTreeSwitch), sample->path()});
    QVERIFY2(child.waitForFinished(90000), "the dumping program did not end");
    QFile file(dir.filePath(QStringLiteral("dump")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    // An exit code other than 0 comes from dumpTreeAndMarkItsReturn(); the output read so far
    // serves as the failure message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    const QList<QByteArray> lines = dumpLines(output);
    // Runs to the end of the longer list, so missing lines fail as well as surplus ones. The
    // message reads the lines with value(), since either list may already have ended.
    for (int i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        QVERIFY2(i < lines.size() && i < expected.size() && lines.at(i) == expected.at(i),
                 qPrintable(QStringLiteral("line %1 of the file is %2 instead of %3")
                                .arg(i)
                                .arg(QString::fromUtf8(lines.value(i, "(none)")))
                                .arg(QString::fromUtf8(expected.value(i, "(none)")))));
    }
}

void TestCentralWidget::unchangedSplitterStateIsNotWrittenAgain()
{
    // Opens and closes a widget once so that the settings file exists and holds a splitter state
    // to compare with.
    open().reset();
    QVERIFY2(settings->contains("treeTabSplitter"), "the splitter state was not stored");
    // A comment survives only as long as nobody writes the file.
    const QString path = QSettings(QSettings::IniFormat, QSettings::UserScope, "quodex/mainwindow").fileName();
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // A semicolon starts a comment in an INI file. QSettings ignores it when reading and does not
    // keep it when it writes the file anew.
    file.write("; untouched\n");
    file.close();
    // True when the comment is gone. A file that cannot be opened counts as written too, so a
    // removed or replaced file does not pass for an untouched one.
    const auto written = [&path] {
        QFile settingsFile(path);
        return !settingsFile.open(QIODevice::ReadOnly) || !settingsFile.readAll().contains("; untouched");
    };

    open().reset();
    QVERIFY2(!written(), "closing with the splitter as it was rewrote the settings");

    const QByteArray before = settings->get("treeTabSplitter").toByteArray();
    {
        auto widget = open();
        auto *splitter = widget->findChild<QSplitter *>("splitter");
        // The orientation is part of the state a QSplitter saves, so this changes the state
        // without showing the widget or moving the handle.
        splitter->setOrientation(Qt::Vertical);
    }
    QVERIFY2(written(), "a changed splitter state was not written");
    QVERIFY2(settings->get("treeTabSplitter").toByteArray() != before, "the stored state did not change");
}

int main(int argc, char **argv)
{
    // Decided before anything of the test is set up, because the dumping program creates its own
    // application object and settings.
    if (argc == 3 && qstrcmp(argv[1], dumpTreeSwitch) == 0)
        return dumpTreeAndMarkItsReturn(argc, argv);
    TestCentralWidget test;
    return runWidgetTest(&test, argc, argv, 120);
}
#include "tst_centralwidget.moc"
