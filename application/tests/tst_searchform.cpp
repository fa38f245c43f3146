// The search window on a copy of the sample edition with a few values
// holding "quokka": its form, the "All" box, the table it fills (found
// order, sorting by a column, rows kept whole), its status texts, the
// double click that opens a hit's form, and rows whose object is gone.
#include "dirfrontend_v1_0.h"
#include "edition/committableform.h"
#include "modaldriver.h"
#include "search/checkboxwithid.h"
#include "search/editionsearch.h"
#include "search/searchform.h"
#include "search/searchresultitem.h"
#include "searchfixture.h"
#include "shell/centralwidget.h"
#include "testenvironment.h"
#include "tree/dataitem.h"
#include "tree/objectitem.h"
#include "tree/personrootitem.h"
#include "tree/treeediting.h"
#include "values_v1_0.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace spec::v1_0;

namespace {

// Finds a descendant by type and object name. A missing one ends the whole run through qFatal, so
// callers use the result without a null check.
template <typename T>
T *child(QWidget *form, const char *name)
{
    T *widget = form->findChild<T *>(name);
    if (!widget)
        qFatal("the search window has no %s", name);
    return widget;
}

QStringList tableRows(QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>"));
        rows << cells.join('|');
    }
    return rows;
}

// Returns the rows whose cells are not the four cells of one hit.
QList<int> brokenRows(QTableWidget *table)
{
    QList<int> broken;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The item in column 0 holds pointers to the other three cells of its hit. Comparing these
        // with what the table now has in columns 1 to 3 detects mixed rows even when their texts
        // happen to be equal.
        const auto *first = dynamic_cast<SearchResultItem *>(table->item(row, 0));
        if (!first || table->item(row, 1) != first->languageItem || table->item(row, 2) != first->propertyItem
            || table->item(row, 3) != first->valueItem)
            broken << row;
    }
    return broken;
}

// Returns one column's texts from top to bottom. Unlike tableRows() it expects an item in every
// cell of that column.
QStringList column(QTableWidget *table, int index)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, index)->text();
    return texts;
}

// Returns null both when no tree item has the label and when the item found is not a DataItem.
DataItem *dataItemLabelled(QTreeWidget *tree, const QString &label)
{
    return dynamic_cast<DataItem *>(searchfixture::treeItemLabelled(tree, label));
}

// Presses, releases and double-clicks as a user's double click does.
void doubleClick(QTableWidgetItem *cell)
{
    QTableWidget *table = cell->tableWidget();
    // The cell must be scrolled into view before its rectangle is taken: visualItemRect() gives
    // viewport coordinates, and a click outside the viewport would not reach the cell.
    table->scrollToItem(cell);
    const QPoint centre = table->visualItemRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
}

// Clicks near the left edge at half height. A check box reacts on its indicator and label but not
// on the empty space after them, so the centre of a box stretched by its layout could miss.
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace

// Every test runs against its own copy of the edition and its own search window, which init()
// builds and cleanup() removes. Tests may therefore change the store, the tree or the check boxes
// without affecting each other. They drive the window through mouse and key events and find its
// widgets by object name.
class TestSearchForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void centralWidgetOpensAnotherWindowEachTime();
    void allBoxFollowsAndSetsTheCategories();
    void searchFillsTheTableInFoundOrder();
    void statusCountsTheResults_data();
    void statusCountsTheResults();
    void invalidPatternKeepsTheOldRows();
    void sortingByAColumnKeepsRowsWhole();
    void doubleClickOpensTheFormInTheRowsLanguage();
    void doubleClickOnARowOfADeletedObjectDoesNothing();
    void failingSearchIsReportedInTheStatusBar();
    void windowOpensInsideTheScreen();
    void columnsShowTheirTexts_data();
    void columnsShowTheirTexts();

private:
    // Searches with whatever boxes are checked at the time of the call, so a test sets its options
    // first.
    void search(const QString &text);
    QString status() const { return form_->findChild<QStatusBar *>()->currentMessage(); }

    // The edition is declared before the window, so the window is destroyed first even without
    // cleanup(). The window works on the edition's context and must not outlive it.
    std::unique_ptr<searchfixture::QuokkaEdition> edition;
    std::unique_ptr<SearchForm> form_;
    // The context is borrowed from the edition and the table below from the window. Neither is
    // deleted here, and both are valid from init() until cleanup().
    EditorContext *context = nullptr;
    QTableWidget *table = nullptr;
};

void TestSearchForm::init()
{
    edition = std::make_unique<searchfixture::QuokkaEdition>();
    // The context is fetched after open() has succeeded. A failure returns from init() at once,
    // and the test function is then skipped.
    QVERIFY2(edition->open(), "cannot copy the sample edition or write the fixture into it");
    context = edition->context();
    // The window gets no parent, so form_ is its sole owner.
    form_ = std::make_unique<SearchForm>(context, nullptr);
    form_->show();
    // Simulated clicks and the geometry checks need a window that is really shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    table = child<QTableWidget>(form_.get(), "tableWidget");
}

void TestSearchForm::cleanup()
{
    // The window goes first, while the context it was given still exists. Open form tabs are
    // closed next, before the edition that owns their widget. The null checks cover an init() that
    // stopped early.
    form_.reset();
    if (edition && edition->widget)
        edition->widget->closeAllTabs();
    edition.reset();
}

void TestSearchForm::search(const QString &text)
{
    auto *field = child<QLineEdit>(form_.get(), "lineEdit");
    field->setText(text);
    // Return in the text field starts the search. Callers read the table and the status text right
    // afterwards without waiting, so they rely on the search being finished when the key event
    // returns.
    QTest::keyClick(field, Qt::Key_Return);
}

void TestSearchForm::form()
{
    SearchForm *f = form_.get();
    QCOMPARE(f->objectName(), QStringLiteral("SearchForm"));
    QCOMPARE(f->windowTitle(), QStringLiteral("Quodex - Search"));
    QVERIFY(f->windowFlags() & Qt::Window);
    QCOMPARE(child<QGroupBox>(f, "groupBox")->title(), QStringLiteral("Languages:"));
    QCOMPARE(child<QLabel>(f, "label")->text(), QStringLiteral("Search for:"));
    QCOMPARE(child<QGroupBox>(f, "groupBox_2")->title(), QStringLiteral("Search in:"));
    QCOMPARE(child<QGroupBox>(f, "groupBox_3")->title(), QStringLiteral("Options:"));
    const QList<QPair<const char *, QString>> categories = {
        {"checkBoxAll", "All"},
        {"checkBoxPersons", "Persons"},
        {"checkBoxLocations", "Locations"},
        {"checkBoxBibliography", "Bibliography"},
        {"checkBoxHist", "Historical Comments"},
        {"checkBoxPhil", "Philological Comments"},
        {"checkBoxTexts", "Texts Metadata"},
        {"checkBoxAnnots", "Texts Annotations"}};
    for (const auto &box : categories) {
        auto *check = child<QCheckBox>(f, box.first);
        QCOMPARE(check->text(), box.second);
        QVERIFY2(check->isChecked(), box.first);
        // Of the eight boxes, "All" alone has a third state, which it needs to show that some but
        // not all categories are checked.
        QCOMPARE(check->isTristate(), box.second == "All");
    }
    QCOMPARE(child<QCheckBox>(f, "checkBoxCS")->text(), QStringLiteral("C&ase Sensitive"));
    QCOMPARE(child<QCheckBox>(f, "checkBoxRegexp")->text(), QStringLiteral("Regular E&xpression"));
    QVERIFY(!child<QCheckBox>(f, "checkBoxCS")->isChecked() && !child<QCheckBox>(f, "checkBoxRegexp")->isChecked());
    auto *button = child<QPushButton>(f, "pushButton");
    QCOMPARE(button->text(), QStringLiteral("Search"));
    // The button must not be a default button, as Return already starts a search from the text
    // field.
    QVERIFY(!button->autoDefault() && !button->isDefault());

    // The language boxes: checked, English before German, each with its language id.
    const QList<QCheckBox *> languages = child<QGroupBox>(f, "groupBox")->findChildren<QCheckBox *>();
    QCOMPARE(languages.size(), 2);
    for (int index = 0; index < 2; ++index) {
        const auto *box = dynamic_cast<CheckBoxWithId *>(languages[index]);
        // The position in the group doubles as the expected id: 0 for English, 1 for German. The
        // cast gives null for a plain check box, and the check stops there before reading the id.
        QVERIFY2(box && box->id == index && box->isChecked(), "a language box is wrong");
        // The labels must match the language combo box entry by entry, so an id here and an index
        // there mean the same language.
        QCOMPARE(box->text(), context->languageCombo->itemText(index));
    }

    QVERIFY(table->isSortingEnabled());
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    // Section -1 means that no column is chosen. Sorting is enabled, yet the hits stay in the
    // order in which they were found until the user clicks a header.
    QVERIFY2(table->horizontalHeader()->sortIndicatorSection() == -1, "the table starts sorted by a column");
}

void TestSearchForm::centralWidgetOpensAnotherWindowEachTime()
{
    edition->widget->searchItems();
    edition->widget->searchItems();
    // The windows are found as children of the central widget. The one made by init() has no
    // parent and is not counted, so two calls must give exactly two.
    const QList<SearchForm *> windows = edition->widget->findChildren<SearchForm *>();
    QCOMPARE(windows.size(), 2);
    // A QPointer turns null when its object is deleted, which lets the check after close() tell a
    // hidden window from a destroyed one.
    QPointer<SearchForm> first = windows.first();
    QVERIFY(first->isVisible());
    first->close();
    QVERIFY2(first && first->isHidden(), "closing the window did more than hide it");
}

void TestSearchForm::allBoxFollowsAndSetsTheCategories()
{
    auto *all = child<QCheckBox>(form_.get(), "checkBoxAll");
    // The positions are used below: index 2 is the bibliography, index 6 the annotations.
    const QList<QCheckBox *> boxes = {
        child<QCheckBox>(form_.get(), "checkBoxPersons"), child<QCheckBox>(form_.get(), "checkBoxLocations"),
        child<QCheckBox>(form_.get(), "checkBoxBibliography"), child<QCheckBox>(form_.get(), "checkBoxPhil"),
        child<QCheckBox>(form_.get(), "checkBoxHist"), child<QCheckBox>(form_.get(), "checkBoxTexts"),
        child<QCheckBox>(form_.get(), "checkBoxAnnots")};
    const auto checkedBoxes = [&] {
        int checked = 0;
        for (QCheckBox *box : boxes)
            checked += box->isChecked() ? 1 : 0;
        return checked;
    };

    // All boxes start checked, so unchecking one of the seven leaves a mixed state.
    click(boxes[2]);
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    click(all);   // partially checked: checks all seven
    QCOMPARE(all->checkState(), Qt::Checked);
    QCOMPARE(checkedBoxes(), 7);
    click(all);   // checked: unchecks all seven
    QCOMPARE(all->checkState(), Qt::Unchecked);
    QCOMPARE(checkedBoxes(), 0);
    click(boxes[6]);
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    click(boxes[6]);
    QCOMPARE(all->checkState(), Qt::Unchecked);
    click(all);   // unchecked: the next state would be partial, but it means all
    QCOMPARE(all->checkState(), Qt::Checked);
    QCOMPARE(checkedBoxes(), 7);
    // Unchecking the first six leaves the annotations as the last checked box, so "All" is still
    // partial. The click after that clears the last one and "All" follows.
    for (int index = 0; index < 6; ++index)
        click(boxes[index]);
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    click(boxes[6]);
    QCOMPARE(all->checkState(), Qt::Unchecked);
}

void TestSearchForm::searchFillsTheTableInFoundOrder()
{
    // Taken before the first search and compared at the end, to show that reading values leaves no
    // new entries in the store.
    const int count = context->frontend->count();
    click(child<QPushButton>(form_.get(), "pushButton"));   // an empty search text first: every value
    // The expected number comes from running the search directly with a default query on the same
    // context, so it follows the sample edition instead of being fixed here.
    QCOMPARE(table->rowCount(), searchEdition(*context, SearchQuery()).size());
    search("quokka");
    // The lists are compared in order, so a correct set of hits in the wrong sequence fails too.
    QCOMPARE(tableRows(table), searchfixture::allQuokkaRows());
    QVERIFY2(brokenRows(table).isEmpty(), "the cells of a row belong to different hits");
    QCOMPARE(table->columnCount(), 4);
    QStringList headers;
    for (int index = 0; index < 4; ++index)
        headers << table->horizontalHeaderItem(index)->text();
    QCOMPARE(headers, QStringList({"Item", "Language", "Property", "Value"}));
    for (int row = 0; row < table->rowCount(); ++row) {
        QVERIFY2(!table->item(row, 0)->icon().isNull(), "an item cell has no icon");
        for (int index = 0; index < 4; ++index)
            QVERIFY2(!(table->item(row, index)->flags() & Qt::ItemIsEditable), "a result cell is editable");
    }
    QVERIFY2(context->frontend->count() == count, "the search created values in the store");
}

void TestSearchForm::statusCountsTheResults_data()
{
    QTest::addColumn<QString>("text");
    // The boxes to click off before the search, given by object name, or as "en" and "de" for the
    // language boxes.
    QTest::addColumn<QStringList>("uncheck");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");

    QTest::newRow("many") << "quokka" << QStringList() << "Search finished with 11 results." << 11;
    // A single hit also checks the singular "result" in the status text.
    QTest::newRow("one") << "Quokka Bote" << QStringList() << "Search finished with 1 result." << 1;
    QTest::newRow("none") << "no such text anywhere" << QStringList() << "Search finished with 0 results." << 0;
    // One click is enough: "All" is checked at the start, and clicking it then clears all seven
    // categories.
    QTest::newRow("no category") << "quokka" << QStringList({"checkBoxAll"}) << "Search finished with 0 results."
                                 << 0;
    QTest::newRow("no language") << "quokka" << QStringList({"en", "de"}) << "Search finished with 0 results." << 0;
}

void TestSearchForm::statusCountsTheResults()
{
    QFETCH(QString, text);
    QFETCH(QStringList, uncheck);
    QFETCH(QString, status);
    QFETCH(int, rows);
    search("quokka");   // rows that the next search must clear
    const QList<QCheckBox *> languages = child<QGroupBox>(form_.get(), "groupBox")->findChildren<QCheckBox *>();
    for (const QString &name : uncheck) {
        // The language boxes are picked by position, relying on the order that form() checks:
        // English at 0, German at 1.
        if (name == "en" || name == "de")
            click(languages[name == "en" ? 0 : 1]);
        else
            click(child<QCheckBox>(form_.get(), qPrintable(name)));
    }
    search(text);
    // QFETCH has declared a local variable named status, which hides the method, so the call needs
    // this->.
    QCOMPARE(this->status(), status);
    QCOMPARE(table->rowCount(), rows);
}

void TestSearchForm::invalidPatternKeepsTheOldRows()
{
    search("quokka");
    const QStringList before = tableRows(table);
    click(child<QCheckBox>(form_.get(), "checkBoxRegexp"));
    // The unclosed parenthesis makes the pattern invalid. The search must stop before it clears
    // the table, so the rows of the previous search stay as they were.
    search("(quokka");
    QCOMPARE(status(), QStringLiteral("Invalid Regular Expression!"));
    QCOMPARE(tableRows(table), before);
    // The regular expression box is still checked, so the bar separates alternatives and one hit
    // for each is expected. This also shows that the window recovers after a bad pattern.
    search("quokka (phil|hist)");
    QCOMPARE(status(), QStringLiteral("Search finished with 2 results."));
}

void TestSearchForm::sortingByAColumnKeepsRowsWhole()
{
    search("quokka");
    QHeaderView *header = table->horizontalHeader();
    // Clicks inside the header section of column 2, the property.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 2);
    QStringList properties;
    for (const QString &row : searchfixture::allQuokkaRows())
        properties << row.section('|', 2, 2);
    std::sort(properties.begin(), properties.end());
    QCOMPARE(column(table, 2), properties);
    QVERIFY2(brokenRows(table).isEmpty(), "sorting split rows");
    const QStringList rows = tableRows(table);
    const QStringList all = searchfixture::allQuokkaRows();
    // Compared as sets, because rows with the same property may stand in any order among
    // themselves.
    QVERIFY2(QSet<QString>(rows.begin(), rows.end()) == QSet<QString>(all.begin(), all.end()),
             "sorting changed the rows");

    // A later search keeps the chosen order, and its rows whole.
    search("quokka");
    // A table that sorts while it is filled can move a row as soon as its sort cell is set, and
    // the remaining cells of that hit would then land in another row. This catches such a split.
    QVERIFY2(brokenRows(table).isEmpty(), "a search into a sorted table split rows");
    const QStringList later = column(table, 2);
    QVERIFY2(std::is_sorted(later.begin(), later.end()), "a later search was not sorted");
}

void TestSearchForm::doubleClickOpensTheFormInTheRowsLanguage()
{
    // Puts the language combo box on English, so the German case below shows that the row's
    // language decides and not the current one.
    context->languageCombo->setCurrentIndex(0);
    search("quokka");
    // A case names the row as tableRows() writes it, the label of its object in the tree, and the
    // language index expected in the form's key.
    struct Case
    {
        QString row;
        QString object;
        int language;
    };
    // The table may show more than the tree label: the letter is "Liber I, Epistula 1" in its row
    // but "Epistula 1" in the tree.
    const QList<Case> cases = {{"Zeno Marker|de|Name:|Zeno quokka", "Zeno Marker", 1},
                               {"Liber I, Epistula 1|en|Person:|Quokka Bote", "Epistula 1", 0}};
    for (const Case &c : cases) {
        const int row = tableRows(table).indexOf(c.row);
        QVERIFY2(row >= 0, qPrintable("no row " + c.row));
        // Counted anew for each case, since the tab opened by the previous case is still there.
        const int tabs = context->tabWidget->count();
        // The other cells of a row open nothing.
        doubleClick(table->item(row, 3));
        QCOMPARE(context->tabWidget->count(), tabs);
        doubleClick(table->item(row, 0));
        QCOMPARE(context->tabWidget->count(), tabs + 1);
        auto *opened = dynamic_cast<CommittableForm *>(context->tabWidget->currentWidget());
        QVERIFY2(opened, "the current tab is no form");
        const DataItem *object = dataItemLabelled(context->treeWidget, c.object);
        // The form's key joins the object's id and the language, so this fails if either one is
        // wrong.
        QVERIFY2(opened->formKey() == (FormKey{object->id, c.language}), "the form of another object or language opened");
    }
}

void TestSearchForm::doubleClickOnARowOfADeletedObjectDoesNothing()
{
    search("quokka");
    const int row = tableRows(table).indexOf("Zeno Marker|en|Name:|Zeno Quokka");
    QVERIFY(row >= 0);
    // Deleting the object as the tree does: its reference first, then its item.
    QTreeWidgetItem *zeno = searchfixture::treeItemLabelled(context->treeWidget, "Zeno Marker");
    // The key is read from the tree item, so this must come before the item is deleted. Deleting
    // the item also takes it out of the tree.
    context->frontend->removeValue(dynamic_cast<DataItem *>(zeno)->key);
    delete zeno;
    // The row keeps the object's id after the object is gone. Looking that id up must find
    // nothing, or the double click below would prove nothing.
    QVERIFY(!findDataItem(context->treeWidget, static_cast<SearchResultItem *>(table->item(row, 0))->objectId,
                          &keyDecl_PersonObject));
    const int tabs = context->tabWidget->count();
    doubleClick(table->item(row, 0));
    QCOMPARE(context->tabWidget->count(), tabs);
    // A row of an object that is still there opens it.
    const int other = tableRows(table).indexOf("Anna Marker|de|Title:|QUOKKA");
    // The tab count is still compared with the number taken before the first double click, so
    // exactly one tab may have been added by both together.
    doubleClick(table->item(other, 0));
    QCOMPARE(context->tabWidget->count(), tabs + 1);
}

void TestSearchForm::failingSearchIsReportedInTheStatusBar()
{
    const auto *letter = dataItemLabelled(context->treeWidget, "Epistula 1");
    // A store that does not follow the schema: a line where the letter's content belongs.
    directoryStore(context)->insertValue(searchfixture::keyOf(&keyDecl_TextContent, {letter->id}),
                                         anon_value::value_TextLine::create());
    search("quokka");
    // The error text must reach the user after the "Search failed: " prefix, and the window must
    // stay open and usable.
    QCOMPARE(status(), QStringLiteral("Search failed: invalid value type requested"));
    QVERIFY(form_->isVisible());
    // Without the annotations the search runs.
    click(child<QCheckBox>(form_.get(), "checkBoxAnnots"));
    search("quokka");
    // The full search finds 11 hits, as statusCountsTheResults() expects. One of them lies in the
    // annotations, which leaves 10.
    QCOMPARE(status(), QStringLiteral("Search finished with 10 results."));
}

QUODEX_WIDGET_TEST_MAIN(TestSearchForm)
void TestSearchForm::windowOpensInsideTheScreen()
{
    // The available geometry leaves out areas such as task bars, and the frame geometry includes
    // the title bar and borders. The whole framed window must therefore fit into the usable area.
    const QRect screen = form_->screen()->availableGeometry();
    const QRect window = form_->frameGeometry();
    QVERIFY2(screen.contains(window), qPrintable(QStringLiteral("the window at %1,%2, %3 x %4, leaves the screen's %5 x %6")
                                                     .arg(window.x()).arg(window.y()).arg(window.width())
                                                     .arg(window.height()).arg(screen.width()).arg(screen.height())));
}

void TestSearchForm::columnsShowTheirTexts_data()
{
    QTest::addColumn<bool>("longName");   // a person renamed to a name wider than the table
    QTest::newRow("sample edition") << false;
    QTest::newRow("a long name") << true;
}

// After a search for every value, the Item, Language and Property columns
// show their longest texts whole, unless that would crowd the Value column
// out of the window: then the Item column gives way.
void TestSearchForm::columnsShowTheirTexts()
{
    QFETCH(bool, longName);
    if (longName) {
        auto *person = dynamic_cast<ObjectItem *>(
            searchfixture::treeItemLabelled(context->treeWidget, QString::fromUtf8("Amalie von Rühlbach")));
        QVERIFY(person);
        // 150 wide letters make the name longer than the table can show. The rename is done before
        // the search so that the new name appears in the Item column.
        treeediting::renameObjectTo(person, QString(150, QLatin1Char('W')));
    }
    // An empty text matches every value, so the widths are checked against all the texts a search
    // can bring up here.
    search(QString());
    QVERIFY2(table->rowCount() > 0, "the search found nothing");
    const QFontMetrics metrics(table->font());
    const int icon = table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table);
    int sized = 0;
    for (int index = 0; index < 3; ++index) {
        QString longest = table->horizontalHeaderItem(index)->text();
        // Starts with the header text, so a column whose cells are all shorter must still show its
        // heading.
        int needed = metrics.horizontalAdvance(longest);
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *cell = table->item(row, index);
            // Counts the text and, where there is one, the icon, but no margins or spacing. The
            // result is the least width a cell needs, not the exact one.
            const int width = metrics.horizontalAdvance(cell->text()) + (cell->icon().isNull() ? 0 : icon);
            if (width > needed) {
                needed = width;
                longest = cell->text();
            }
        }
        // With the long name, the Item column is excused from showing its longest text. Its width
        // still goes into the sum below, so it must have been narrowed.
        if (!(longName && index == 0)) {
            QVERIFY2(table->columnWidth(index) >= needed,
                     qPrintable(QStringLiteral("column %1 is %2 px wide, its text \"%3\" needs %4 px")
                                    .arg(index).arg(table->columnWidth(index)).arg(longest).arg(needed)));
        }
        sized += table->columnWidth(index);
    }
    // The three columns together must stay narrower than the visible area, or nothing of the Value
    // column could be seen without scrolling.
    QVERIFY2(sized < table->viewport()->width(),
             qPrintable(QStringLiteral("the first three columns take %1 px of the table's %2 px")
                            .arg(sized).arg(table->viewport()->width())));
}

#include "tst_searchform.moc"
