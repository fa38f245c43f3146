// The tree items and the building of the tree on a store the test fills:
// labels, order, icons, completer rows, failures in message boxes, dumps.
#include "exception.h"
#include "modaldriver.h"
#include "testenvironment.h"
#include "tree/bibliographyrootitem.h"
#include "tree/bookitem.h"
#include "tree/completermodel.h"
#include "tree/dataitem.h"
#include "tree/histgroupitem.h"
#include "tree/histitem.h"
#include "tree/histrootitem.h"
#include "tree/letteritem.h"
#include "tree/locationgroupitem.h"
#include "tree/locationitem.h"
#include "tree/locationrootitem.h"
#include "tree/objecttree.h"
#include "tree/personitem.h"
#include "tree/personrootitem.h"
#include "tree/siblingorder.h"
#include "tree/textrootitem.h"
#include "treefixture.h"

#include <QTest>

using namespace spec::v1_0;

namespace {

// The hex dump lines of `bytes` as the tree dump writes a key, written out
// independently of the program's formatter.
QByteArray keyLines(const QByteArray &bytes)
{
    // Empty input runs the loop zero times and gives an empty result, which matches an item whose
    // dump writes no key line.
    QByteArray out;
    for (int line = 0; line < bytes.size(); line += 16) {
        const QByteArray chunk = bytes.mid(line, 16);
        QByteArray hexPart;
        for (int i = 0; i < 16; ++i) {
            // One more blank before the ninth byte splits the row into two halves of eight.
            if (i == 8)
                hexPart += ' ';
            // Positions past the end of the chunk become three blanks, as wide as two digits and
            // their blank, so the bar of a short last line stands in the same column as that of a
            // full one. The cast to quint8 keeps bytes from 0x80 up from turning negative where
            // char is signed.
            hexPart += i < chunk.size() ? QByteArray::number(quint8(chunk[i]), 16).rightJustified(2, '0') + ' ' : "   ";
        }
        // The range starts at 0x21, so a space is written as a dot too: the bytes 01 41 20 give
        // ".A.".
        QByteArray chars;
        for (char c : chunk)
            chars += (quint8(c) >= 0x21 && quint8(c) <= 0x7e) ? c : '.';
        // The offset counts bytes, not lines, and is in hex: the second line starts at byte 16 and
        // reads 00000010.
        out += "key:" + QByteArray::number(line, 16).rightJustified(8, '0') + "  " + hexPart + " |" + chars + "|\n";
    }
    return out;
}

// The line for an item's label: level, function signature and quoted label, divided by bars. The
// signature is part of the compared text, so the expected lines depend on the exact spelling of
// BaseItem::dump. The label goes in without escaping, which suits the plain labels used here.
QByteArray labelLine(const char *label)
{
    return QByteArray("info|void BaseItem::dump()|\"") + label + "\"\n";
}

} // namespace

// Qt Test calls the private slots in turn. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once per row, fetching the columns by name. The class has
// no fields: tests that need a store or a tree make their own fixture, so they don't depend on the
// order they run in.
class TestTreeItems : public QObject
{
    Q_OBJECT

private slots:
    void emptyStoreGivesRootsAndGroups();
    void bookLabels_data();
    void bookLabels();
    void booksAndLettersOrderByNumber();
    void objectsOrderByCollator();
    void typedItemsSitInTheirGroup();
    void iconsAreSharedPerCategory();
    void completerRowsDuringAndAfterBuild();
    void itemRefusesKeyOfAnotherKind();
    void groupTypeLabelBeyondLastValue();
    void failedRootWalkIsReportedAndKeepsTheRest();
    void failedLetterWalkIsReportedPerBook();
    void hexDumpLayout_data();
    void hexDumpLayout();
    void treeDumpExactOutput();
    void completerOrderMatchesSortingAll_data();
    void completerOrderMatchesSortingAll();
    void siblingPlaceMatchesSortingAll_data();
    void siblingPlaceMatchesSortingAll();
    void movedItemKeepsCurrentSelectedAndHidden();
    void sortByLabelKeysMatchesSortingByItems_data();
    void sortByLabelKeysMatchesSortingByItems();
};

void TestTreeItems::emptyStoreGivesRootsAndGroups()
{
    TreeFixture fixture;
    // No answer is announced to the driver, as the build should raise no box. It is made before
    // the build because the last check reads what it recorded meanwhile.
    ModalDriver driver;
    buildObjectTree(&fixture.context);
    // The lists are compared in order, so this fixes the sequence of the roots as well as their
    // names. Other tests lean on the group order checked below when they fetch a group by index,
    // such as child(1) for Region.
    QCOMPARE(childLabels(fixture.tree.invisibleRootItem()),
             QStringList({"Persons", "Locations", "Bibliography", "Philological Comments", "Historical Comments",
                          "Texts", "Intro"}));
    QCOMPARE(childLabels(fixture.context.locationRoot), QStringList({"Place", "Region"}));
    QCOMPARE(childLabels(fixture.context.bibliographyRoot), QStringList({"Sources", "Literature"}));
    QCOMPARE(childLabels(fixture.context.histRoot),
             QStringList({"Events", "Ethnic Groups", "Social Groups", "Religious Groups", "Functional Groups",
                          "Professional Groups", "Miscellaneous"}));
    for (int group = 0; group < fixture.context.histRoot->childCount(); ++group)
        QCOMPARE(fixture.context.histRoot->child(group)->childCount(), 0);
    QVERIFY2(driver.messageBoxes.isEmpty() && driver.unexpected.isEmpty(), "an empty store showed a message box");
}

void TestTreeItems::bookLabels_data()
{
    QTest::addColumn<quint32>("number");
    QTest::addColumn<QString>("label");
    QTest::newRow("1") << 1u << "Liber I";
    QTest::newRow("4") << 4u << "Liber IV";
    QTest::newRow("9") << 9u << "Liber IX";
    QTest::newRow("14") << 14u << "Liber XIV";
    QTest::newRow("40") << 40u << "Liber XL";
    QTest::newRow("90") << 90u << "Liber XC";
    QTest::newRow("400") << 400u << "Liber CD";
    QTest::newRow("1994") << 1994u << "Liber MCMXCIV";
    QTest::newRow("4000") << 4000u << "Liber MMMM";
    // Roman numerals have no zero, so only the word and its blank remain.
    QTest::newRow("0") << 0u << "Liber ";
    // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold. Such a number is
    // expected to give the same bare label as zero.
    QTest::newRow("above the signed range") << 0x80000000u << "Liber ";
}

void TestTreeItems::bookLabels()
{
    QFETCH(quint32, number);
    QFETCH(QString, label);
    TreeFixture fixture;
    const quint64 id = fixture.addBook(number);
    // The tree owns the item through the parent passed in, so the test doesn't delete it.
    auto *book = new BookItem(&fixture.context, fixture.tree.invisibleRootItem(), TreeFixture::bookKey(number), id);
    QCOMPARE(book->text(0), label);
    // The role holds the number itself as an unsigned value. It is checked apart from the label,
    // since 0 and 0x80000000 share one label and only this value tells them apart.
    QCOMPARE(book->data(0, Qt::UserRole), QVariant::fromValue<uint>(number));
    QVERIFY2(!book->icon(0).isNull(), "the book has no icon");
}

void TestTreeItems::booksAndLettersOrderByNumber()
{
    TreeFixture fixture;
    // Numbers are stored out of order so that insertion order can't pass for sorting. For the
    // letters, comparing the text by character codes would give 1, 10, 2 where 1, 2, 10 is
    // expected.
    for (quint32 number : {10u, 2u, 9u}) {
        const quint64 book = fixture.addBook(number);
        for (quint32 letter : {10u, 2u, 1u})
            fixture.addLetter(book, letter);
    }
    auto *texts = new TextRootItem(&fixture.context, fixture.tree.invisibleRootItem());
    QCOMPARE(childLabels(texts), QStringList({"Liber II", "Liber IX", "Liber X"}));
    for (int book = 0; book < texts->childCount(); ++book)
        QCOMPARE(childLabels(texts->child(book)), QStringList({"Epistula 1", "Epistula 2", "Epistula 10"}));
    auto *letter = dynamic_cast<LetterItem *>(texts->child(0)->child(0));
    // The declaration is compared by address, so the letter has to point at this very object and
    // not at an equal copy.
    QVERIFY2(letter && letter->objectDecl == &keyDecl_TextLetter, "a letter is no data item of text-letter");
    QCOMPARE(letter->data(0, Qt::UserRole), QVariant::fromValue<uint>(1));
}

void TestTreeItems::objectsOrderByCollator()
{
    TreeFixture fixture;
    // Comparing by character codes would give Person 10, Zoe, anna, person 2, Émile. The expected
    // list differs in three ways: case doesn't separate names, the accented letter sorts with E,
    // and 2 comes before 10 as a number.
    for (const char *name : {"Person 10", "person 2", "Émile", "anna", "Zoe"})
        fixture.addPerson(QString::fromUtf8(name));
    auto *persons = new PersonRootItem(&fixture.context, fixture.tree.invisibleRootItem());
    QCOMPARE(childLabels(persons),
             QStringList({"anna", QString::fromUtf8("Émile"), "person 2", "Person 10", "Zoe"}));
}

void TestTreeItems::typedItemsSitInTheirGroup()
{
    TreeFixture fixture;
    fixture.addLocation(LocationType_region, QStringLiteral("Hochland"));
    fixture.addHistComment(HistCommentType_event, QStringLiteral("Flood"));
    buildObjectTree(&fixture.context);
    // Groups are fetched by position: Place is child 0 and Region child 1. The label is checked
    // first, so a changed group order shows up as that and not as a missing location.
    QTreeWidgetItem *region = fixture.context.locationRoot->child(1);
    QCOMPARE(region->text(0), QStringLiteral("Region"));
    QCOMPARE(region->childCount(), 1);
    auto *location = dynamic_cast<LocationItem *>(region->child(0));
    QVERIFY(location);
    QCOMPARE(location->text(0), QStringLiteral("Hochland"));
    QCOMPARE(location->typeLabel, QStringLiteral("Region"));
    QCOMPARE(location->objectDecl, &keyDecl_LocationObject);
    QTreeWidgetItem *events = fixture.context.histRoot->child(0);
    QCOMPARE(events->text(0), QStringLiteral("Events"));
    auto *hist = dynamic_cast<HistItem *>(events->child(0));
    QVERIFY(hist);
    // The item's type label is the singular "Event" while its group is headed "Events"; for a
    // region the two texts are the same.
    QCOMPARE(hist->typeLabel, QStringLiteral("Event"));
    // The other location group must stay empty, which shows that the region was put in one group
    // only.
    QCOMPARE(fixture.context.locationRoot->child(0)->childCount(), 0);
}

void TestTreeItems::iconsAreSharedPerCategory()
{
    TreeFixture fixture;
    fixture.addPerson(QStringLiteral("A"));
    fixture.addPerson(QStringLiteral("B"));
    fixture.addLocation(LocationType_place, QStringLiteral("C"));
    buildObjectTree(&fixture.context);
    const QTreeWidgetItem *persons = fixture.context.personRoot;
    const QIcon first = persons->child(0)->icon(0);
    // A QIcon can be non-null although its image can't be loaded, so a pixmap is drawn to prove
    // that the resource and the SVG support are there.
    QVERIFY2(!first.pixmap(16, 16).isNull(), "the person icon does not render: resources or SVG engine missing");
    // Copies of a QIcon keep the cache key of the original, while icons made separately get
    // different keys. Equal keys therefore prove that one icon is shared, which equal looks would
    // not.
    QCOMPARE(persons->child(1)->icon(0).cacheKey(), first.cacheKey());
    // Row 0 is "A" because the completer is sorted once the build has ended; the icon check on the
    // next line relies on that.
    QCOMPARE(fixture.completerModel()->item(0)->text(), QStringLiteral("A"));
    QCOMPARE(fixture.completerModel()->item(0)->icon().cacheKey(), first.cacheKey());
    const QIcon place = fixture.context.locationRoot->child(0)->child(0)->icon(0);
    QVERIFY2(place.cacheKey() != first.cacheKey(), "two categories share one icon");
    QVERIFY2(persons->icon(0).isNull(), "a root has an icon");
}

void TestTreeItems::completerRowsDuringAndAfterBuild()
{
    TreeFixture fixture;
    QTreeWidgetItem *parent = fixture.tree.invisibleRootItem();
    for (const char *name : {"b", "a", "c"}) {
        const QByteArray key = fixture.addPerson(QString::fromLatin1(name));
        // With true as the last argument, the item counts as part of a build: its completer row
        // goes to the front unsorted. After b, a, c the newest name is therefore in row 0 each
        // time.
        new PersonItem(&fixture.context, parent, key, 1, true);
        QCOMPARE(fixture.completerModel()->item(0)->text(), QString::fromLatin1(name));
    }
    const QByteArray key = fixture.addPerson(QStringLiteral("0"));
    // With false the completer has to be in order right after the call, including the rows left
    // unsorted before it: c, a, b becomes 0, a, b, c.
    new PersonItem(&fixture.context, parent, key, 2, false);
    QStringList rows;
    for (int row = 0; row < fixture.completerModel()->rowCount(); ++row)
        rows << fixture.completerModel()->item(row)->text();
    QCOMPARE(rows, QStringList({"0", "a", "b", "c"}));
    // The constructor doesn't sort the tree. Items stay under their parent in the order they were
    // made, whatever the completer does.
    QCOMPARE(childLabels(parent), QStringList({"b", "a", "c", "0"}));
}

void TestTreeItems::itemRefusesKeyOfAnotherKind()
{
    TreeFixture fixture;
    buildObjectTree(&fixture.context);
    QTreeWidgetItem *place = fixture.context.locationRoot->child(0);
    const int rows = fixture.completerModel()->rowCount();
    QString failure;
    try {
        // The constructor throws partway. C++ then destroys the base parts already built and frees
        // the memory, so the pointer is never needed. The checks below confirm that neither a
        // child nor a completer row stays behind.
        new LocationItem(&fixture.context, place, TreeFixture::personKey(QStringLiteral("A")), 1,
                         QStringLiteral("Place"), false);
    } catch (const KeyException &e) {
        failure = e.message;
    }
    // If nothing is thrown, the text is still empty and this comparison fails, so no separate
    // check for the exception is needed.
    QCOMPARE(failure, QStringLiteral("field does not belong to current key"));
    QCOMPARE(place->childCount(), 0);
    QCOMPARE(fixture.completerModel()->rowCount(), rows);
}

void TestTreeItems::groupTypeLabelBeyondLastValue()
{
    TreeFixture fixture;
    auto *group = new HistGroupItem(&fixture.context, fixture.tree.invisibleRootItem(), HistCommentType_misc);
    QCOMPARE(groupTypeLabel(group), QStringLiteral("Miscellaneous"));
    // The type is overwritten after a valid construction, so the label lookup is tested by itself.
    // The second half passes the same value to the constructor.
    group->groupType = HistCommentType(7);
    QString failure;
    try {
        groupTypeLabel(group);
    } catch (const SpecException &e) {
        failure = e.message;
    }
    QCOMPARE(failure, QStringLiteral("no such value for enum"));

    const int roots = fixture.tree.topLevelItemCount();
    // Emptied so that the message caught above can't satisfy the second check.
    failure.clear();
    try {
        new HistGroupItem(&fixture.context, fixture.tree.invisibleRootItem(), HistCommentType(7));
    } catch (const SpecException &e) {
        failure = e.message;
    }
    QCOMPARE(failure, QStringLiteral("no such value for enum"));
    // The count was taken after the valid group was added, so an equal count means the refused
    // group left nothing in the tree.
    QCOMPARE(fixture.tree.topLevelItemCount(), roots);
}

void TestTreeItems::failedRootWalkIsReportedAndKeepsTheRest()
{
    TreeFixture fixture;
    // Key order "B 10", "B 9", "C", "D"; the collator would put "B 9" first.
    fixture.addPerson(QStringLiteral("B 9"));
    fixture.addPerson(QStringLiteral("B 10"));
    // A text where an object reference is expected makes the walk fail at "C", so "D" is never
    // reached.
    fixture.addText(TreeFixture::personKey(QStringLiteral("C")));
    fixture.addPerson(QStringLiteral("D"));
    fixture.addLocation(LocationType_place, QStringLiteral("Q 10"));
    fixture.addLocation(LocationType_place, QStringLiteral("Q 9"));
    ModalDriver driver;
    // The answer has to be lined up before the build: a modal box holds up the call that opened it
    // until something presses a button.
    driver.expect(ModalDriver::press(QMessageBox::Ok));
    buildObjectTree(&fixture.context);
    QCOMPARE(driver.messageBoxes, QStringList({"Error|Error loading persons: invalid value type requested"}));
    // Persons read before the failure are kept, but in key order, as the sorting is skipped.
    QCOMPARE(childLabels(fixture.context.personRoot), QStringList({"B 10", "B 9"}));
    // The location keys also run "Q 10", "Q 9". Their sorted order shows that the categories after
    // the failed one are loaded and sorted as usual.
    QCOMPARE(childLabels(fixture.context.locationRoot->child(0)), QStringList({"Q 9", "Q 10"}));
    QCOMPARE(fixture.tree.topLevelItemCount(), 7);
}

void TestTreeItems::failedLetterWalkIsReportedPerBook()
{
    TreeFixture fixture;
    const quint64 broken = fixture.addBook(1);
    fixture.addLetter(broken, 1);
    // The second letter of the first book is a text, so its walk stops after letter 1 and letter 3
    // is not loaded.
    fixture.addText(TreeFixture::letterKey(broken, 2));
    fixture.addLetter(broken, 3);
    const quint64 whole = fixture.addBook(2);
    fixture.addLetter(whole, 1);
    fixture.addLetter(whole, 2);
    ModalDriver driver;
    driver.expect(ModalDriver::press(QMessageBox::Ok));
    auto *texts = new TextRootItem(&fixture.context, fixture.tree.invisibleRootItem());
    // Exactly one box: the failure belongs to one book and doesn't end the walk over the books, so
    // the second one gets both its letters.
    QCOMPARE(driver.messageBoxes, QStringList({"Warning|Error loading Book Items: invalid value type requested"}));
    QCOMPARE(childLabels(texts), QStringList({"Liber I", "Liber II"}));
    QCOMPARE(childLabels(texts->child(0)), QStringList({"Epistula 1"}));
    QVERIFY2(!texts->child(0)->icon(0).isNull(), "a book whose letters failed has no icon");
    QCOMPARE(childLabels(texts->child(1)), QStringList({"Epistula 1", "Epistula 2"}));
}

void TestTreeItems::hexDumpLayout_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("dump");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The literal is split because a hex escape takes in as many hex digits as follow it: "\x01A"
    // would be read as a single character.
    QTest::newRow("3 bytes") << QByteArray("\x01" "A ", 3)
                             << QByteArray("key:00000000  01 41 20                                          |.A.|\n");
    QTest::newRow("16 bytes") << QByteArray("0123456789abcdef")
                              << QByteArray("key:00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\n");
    // One byte more than a full row starts a second line at offset 00000010. The byte c3 lies
    // outside the printable range and shows as a dot.
    QTest::newRow("17 bytes") << QByteArray("0123456789abcdef\xc3", 17)
                              << QByteArray("key:00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\n"
                                            "key:00000010  c3                                                |.|\n");
}

void TestTreeItems::hexDumpLayout()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, dump);
    // The item has neither context nor parent and lives on the stack, so dump() has to manage with
    // the key alone and no tree will try to delete it.
    DataItem item(nullptr, nullptr, key, 0);
    QCOMPARE(captureConsole([&] { item.dump(); }), dump);
}

void TestTreeItems::treeDumpExactOutput()
{
    TreeFixture fixture;
    const QByteArray person = fixture.addPerson(QStringLiteral("Anna"));
    const quint64 book = fixture.addBook(2);
    const QByteArray first = fixture.addLetter(book, 1);
    const QByteArray second = fixture.addLetter(book, 7);
    buildObjectTree(&fixture.context);
    // Only the dump runs inside the capture, so anything printed while the tree was built stays
    // out of the comparison.
    const QByteArray dump = captureConsole([&] {
        for (int index = 0; index < fixture.tree.topLevelItemCount(); ++index)
            dynamic_cast<ParentItem *>(fixture.tree.topLevelItem(index))->dump();
    });
    // The order is depth first, an item before its children. The kinds differ in what they write:
    // roots, groups and books give a label only, the person only its key lines, and a letter its
    // label followed by its key lines.
    const QByteArray expected = labelLine("Persons") + keyLines(person) + labelLine("Locations") + labelLine("Place")
        + labelLine("Region") + labelLine("Bibliography") + labelLine("Sources") + labelLine("Literature")
        + labelLine("Philological Comments") + labelLine("Historical Comments") + labelLine("Events")
        + labelLine("Ethnic Groups") + labelLine("Social Groups") + labelLine("Religious Groups")
        + labelLine("Functional Groups") + labelLine("Professional Groups") + labelLine("Miscellaneous")
        + labelLine("Texts") + labelLine("Liber II") + labelLine("Epistula 1") + keyLines(first)
        + labelLine("Epistula 7") + keyLines(second) + labelLine("Intro");
    QCOMPARE(QString::fromUtf8(dump), QString::fromUtf8(expected));
}

namespace {

// A CompleterModel and a plain QStandardItemModel driven through the same
// changes, the plain one as the completer was kept before it kept its own
// order: each row put in front, then the whole model sorted after a build,
// an added row and a rename. Each row carries a tag (Qt::UserRole) that
// tells rows of equal names apart.
class SortedTwice
{
public:
    // Both models get a row with the same tag, and the tag goes up only after that. The reference
    // sort is stable, so rows of equal names keep the newest first. Building b, a, b gives tags 0,
    // 1, 2, the rows b#2, a#1, b#0 before the sort and a#1, b#2, b#0 after it.
    void build(const QStringList &names)
    {
        tested.beginBuild();
        for (const QString &name : names) {
            reference.insertRow(0, row(name));
            tested.addRow(row(name), true);
            ++tag;
        }
        tested.endBuild();
        reference.sort(0);
    }

    // "+name" adds a row, "-name" deletes the first row of that name,
    // "old>new" renames the first row named old.
    void apply(const QString &step)
    {
        // A new row ends up before the older rows of its name: adding b with tag 3 to a#1, b#2,
        // b#0 gives a#1, b#3, b#2, b#0.
        if (step.startsWith(QLatin1Char('+'))) {
            reference.insertRow(0, row(step.mid(1)));
            reference.sort(0);
            tested.addRow(row(step.mid(1)), false);
            ++tag;
            return;
        }
        const bool deletes = step.startsWith(QLatin1Char('-'));
        const QStringList names = step.mid(deletes ? 1 : 0).split(QLatin1Char('>'));
        // The name is looked up in the reference only, and the partner in the tested model by tag.
        // Both models then change the same row even if their orders have drifted apart. A step
        // must name a row that exists, as the result is used without a null check.
        QStandardItem *before = firstNamed(reference, names.first());
        QStandardItem *after = tagged(before->data(Qt::UserRole).toInt());
        if (deletes) {
            reference.removeRows(before->row(), 1);
            tested.removeRows(after->row(), 1);
            return;
        }
        // The text changes first and the order follows. The reference sorts everything, while the
        // tested model moves just this row; both must put it in the same place among equal names.
        before->setText(names.last());
        reference.sort(0);
        after->setText(names.last());
        tested.placeRenamed(after);
    }

    // "name#tag" of every row of `model`, in order.
    static QStringList rows(const QStandardItemModel &model)
    {
        QStringList rows;
        for (int index = 0; index < model.rowCount(); ++index)
            rows << model.item(index)->text() + QLatin1Char('#') + model.item(index)->data(Qt::UserRole).toString();
        return rows;
    }

    QStandardItemModel reference;
    CompleterModel tested{nullptr};

private:
    // Makes a new item on each call, since a QStandardItem can belong to only one model, which
    // takes ownership. It stamps the current tag and leaves it to the caller to raise it after
    // both models have their row.
    QStandardItem *row(const QString &name) const
    {
        auto *item = new QStandardItem(name);
        item->setData(tag, Qt::UserRole);
        return item;
    }
    static QStandardItem *firstNamed(const QStandardItemModel &model, const QString &name)
    {
        return model.findItems(name).value(0);
    }
    QStandardItem *tagged(int wanted) const
    {
        for (int index = 0; index < tested.rowCount(); ++index) {
            if (tested.item(index)->data(Qt::UserRole).toInt() == wanted)
                return tested.item(index);
        }
        return nullptr;
    }

    // The tag of the next row. It goes up with each added row and is not lowered by a deletion, so
    // a tag is never used twice in one test run.
    int tag = 0;
};

} // namespace

void TestTreeItems::completerOrderMatchesSortingAll_data()
{
    QTest::addColumn<QStringList>("built");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("equal names built") << QStringList{"b", "a", "b", "B", "a", "b"} << QStringList{};
    // Four rising runs joined: a c e g, then b c d, then a e e f, then 0 z. Some names occur in
    // more than one run, so merging them also has to get the order of equals right.
    QTest::newRow("sorted runs, as categories give them")
        << QStringList{"a", "c", "e", "g", "b", "c", "d", "a", "e", "e", "f", "0", "z"} << QStringList{};
    QTest::newRow("one run") << QStringList{"a", "b", "c"} << QStringList{};
    QTest::newRow("falling names, each a run of its own") << QStringList{"e", "d", "d", "c", "b", "a", "a"}
                                                         << QStringList{};
    QTest::newRow("added among equal names") << QStringList{"b", "a", "b"}
                                             << QStringList{"+b", "+a", "+c", "+0", "+b"};
    // The side a row comes from decides its place among equals. The build gives a#0, m#2, m#1,
    // z#3. Renaming a to m puts tag 0 before the other two, and renaming z to m puts tag 3 behind
    // them.
    QTest::newRow("renamed onto equal names from both sides")
        << QStringList{"a", "m", "m", "z"} << QStringList{"a>m", "z>m", "m>a", "m>z", "m>m", "m>a"};
    // Here the order is by character code: "0" comes before the letters, capitals before small
    // letters, "~" after both, and "ä" after "~".
    QTest::newRow("renamed to the case of its neighbour and to the ends")
        << QStringList{"a", "b", "B", "c"} << QStringList{"b>B", "B>b", "c>0", "0>~", "a>\u00e4"};
    // The steps end with both models empty, so removing the last row is covered as well.
    QTest::newRow("deleted, added again, renamed")
        << QStringList{"a", "b", "b"} << QStringList{"-b", "+b", "-a", "b>a", "-a", "-b"};
    QTest::newRow("numbers and case compared by code") << QStringList{"Anna 10", "anna 2", "Anna 2", "Zeno"}
                                                      << QStringList{"Zeno>anna 2", "+Anna 10", "Anna 10>Anna 9"};
    QTest::newRow("nothing built") << QStringList{} << QStringList{"+a", "+a", "a>b", "+a"};
}

void TestTreeItems::completerOrderMatchesSortingAll()
{
    QFETCH(QStringList, built);
    QFETCH(QStringList, steps);
    SortedTwice models;
    // Prints both lists when they differ, because the message passed to QVERIFY2 names only the
    // step.
    const auto sameRows = [&](const QString &when) {
        const QStringList tested = SortedTwice::rows(models.tested);
        const QStringList reference = SortedTwice::rows(models.reference);
        if (tested != reference)
            qWarning("after %s: %s instead of %s", qPrintable(when), qPrintable(tested.join(QLatin1Char(','))),
                     qPrintable(reference.join(QLatin1Char(','))));
        return tested == reference;
    };
    models.build(built);
    QVERIFY2(sameRows(QStringLiteral("the build")), "the built rows stand in another order than sorting gives");
    // The rows are compared after each step and not just at the end, since a later step could hide
    // a misplaced row. QVERIFY2 leaves the test at the first difference.
    for (const QString &step : steps) {
        models.apply(step);
        QVERIFY2(sameRows(step), qPrintable(QStringLiteral("after ") + step + QStringLiteral(" the rows stand in "
                                                                                              "another order than sorting gives")));
    }
}

namespace {

QTreeWidgetItem *childLabelled(QTreeWidgetItem *parent, const QString &label)
{
    // Looks at direct children only, compares the text exactly, case included, and returns the
    // first match. With no match the result is null, which a caller using made-up names has to
    // check.
    for (int index = 0; index < parent->childCount(); ++index) {
        if (parent->child(index)->text(0) == label)
            return parent->child(index);
    }
    return nullptr;
}

// The persons of `names` in a fresh store, a name starting with "!" stored
// as a text instead of an object reference, which fails the walk there.
void storePersons(TreeFixture *fixture, const QStringList &names)
{
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('!')))
            fixture->addText(TreeFixture::personKey(name.mid(1)));
        else
            fixture->addPerson(name);
    }
}

} // namespace

void TestTreeItems::siblingPlaceMatchesSortingAll_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("renames"); // "old>new"
    QTest::newRow("to the front, the back and between") << QStringList{"Berta", "Carl", "Dora"}
                                                        << QStringList{"Carl>Anna", "Anna>Zeno", "Berta>Emil"};
    // The siblings end up as Item 1, Item 3, Item 11. Compared by character codes, 11 would come
    // before 3.
    QTest::newRow("numbers as numbers") << QStringList{"Item 2", "Item 9", "Item 10"}
                                        << QStringList{"Item 2>Item 11", "Item 9>Item 1", "Item 10>Item 3"};
    QTest::newRow("onto names equal but for case, from both sides")
        << QStringList{"anna", "Bert", "Carl", "dora"} << QStringList{"Bert>ANNA", "dora>Anna", "Carl>aNNa"};
    QTest::newRow("relabelled in place") << QStringList{"a", "b", "c"} << QStringList{"b>B", "B>b"};
    // Key order "B 10", "B 8", "B 9": the failed walk leaves them so.
    QTest::newRow("after a failed walk") << QStringList{"B 9", "B 10", "B 8", "!C", "D"}
                                         << QStringList{"B 9>A", "A>B 7"};
}

void TestTreeItems::siblingPlaceMatchesSortingAll()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, renames);
    // The reference tree is sorted whole after each rename, as before.
    TreeFixture tested;
    TreeFixture reference;
    // Both stores get the same content in separate fixtures, so the two trees start out alike and
    // nothing done to one can reach the other.
    storePersons(&tested, stored);
    storePersons(&reference, stored);
    ModalDriver driver;
    // Two answers per broken entry, because the tested and the reference tree each walk a store of
    // their own and each show a box.
    for (const QString &name : stored) {
        if (name.startsWith(QLatin1Char('!'))) {
            driver.expect(ModalDriver::press(QMessageBox::Ok));
            driver.expect(ModalDriver::press(QMessageBox::Ok));
        }
    }
    auto *persons = new PersonRootItem(&tested.context, tested.tree.invisibleRootItem());
    auto *sortedWhole = new PersonRootItem(&reference.context, reference.tree.invisibleRootItem());
    for (const QString &rename : renames) {
        const QStringList names = rename.split(QLatin1Char('>'));
        QTreeWidgetItem *item = childLabelled(persons, names.first());
        QTreeWidgetItem *same = childLabelled(sortedWhole, names.first());
        QVERIFY2(item && same, qPrintable(QStringLiteral("no person ") + names.first()));
        item->setText(0, names.last());
        // Moving one item has to give what sorting all of them gives, even if the siblings were
        // not in order before. After the failed walk they stand as B 10, B 8, B 9; renaming B 9 to
        // A must yield A, B 8, B 10.
        placeAmongSiblings(item);
        same->setText(0, names.last());
        sortedWhole->sortChildren(0, Qt::AscendingOrder);
        QVERIFY2(childLabels(persons) == childLabels(sortedWhole),
                 qPrintable(QStringLiteral("after ") + rename + QStringLiteral(": ")
                            + childLabels(persons).join(QLatin1Char(',')) + QStringLiteral(" instead of ")
                            + childLabels(sortedWhole).join(QLatin1Char(','))));
    }
    // Checks both directions: the announced boxes did appear, and no others did.
    QVERIFY2(driver.allAnswered() && driver.unexpected.isEmpty(), "the failed walks showed other boxes");
}

void TestTreeItems::movedItemKeepsCurrentSelectedAndHidden()
{
    TreeFixture fixture;
    storePersons(&fixture, {"Anna", "Berta", "Carl", "Dora"});
    buildObjectTree(&fixture.context);
    QTreeWidgetItem *persons = fixture.context.personRoot;
    QTreeWidgetItem *carl = childLabelled(persons, QStringLiteral("Carl"));
    QTreeWidgetItem *dora = childLabelled(persons, QStringLiteral("Dora"));
    // Making an item current also selects it here, which the selection checks at the end build on.
    fixture.tree.setCurrentItem(carl);
    dora->setHidden(true);
    int currentChanges = 0;
    // Connected after the current item is set, so the counter sees only changes caused by the
    // moves. A current item that is lost and then restored would still be counted.
    QObject::connect(&fixture.tree, &QTreeWidget::currentItemChanged, [&currentChanges] { ++currentChanges; });

    // One item moves to the front and one into the middle. Taking an item out of a QTreeWidget and
    // putting it back normally drops its current, selected and hidden state, so the move has to
    // preserve them.
    carl->setText(0, QStringLiteral("Aaron"));
    placeAmongSiblings(carl);
    dora->setText(0, QStringLiteral("Bea"));
    placeAmongSiblings(dora);

    QCOMPARE(childLabels(persons), QStringList({"Aaron", "Anna", "Bea", "Berta"}));
    QCOMPARE(fixture.tree.currentItem(), carl);
    QVERIFY2(carl->isSelected(), "the moved current item lost its selection");
    // The whole selection is listed because a neighbour might have been selected in passing, which
    // asking the moved item alone wouldn't show.
    QStringList selected;
    for (const QTreeWidgetItem *item : fixture.tree.selectedItems())
        selected << item->text(0);
    QCOMPARE(selected, QStringList{"Aaron"});
    QVERIFY2(dora->isHidden(), "the moved hidden item shows again");
    QCOMPARE(currentChanges, 0);
}

namespace {

// An item with nothing but a label, ordered as every object is (BaseItem::operator<).
class LabelItem : public BaseItem
{
public:
    // The parent may be null; the item then belongs to whoever made it until it is added to a
    // tree.
    LabelItem(EditorContext *context, QTreeWidgetItem *parent, const QString &label)
        : BaseItem(context, parent)
    {
        setText(0, label);
    }
    void contextMenu(const QPoint &) override {}
};

} // namespace

void TestTreeItems::sortByLabelKeysMatchesSortingByItems_data()
{
    // The table holds input only. The expected order comes from sorting the same labels through
    // the items' own comparison, so the rows stay valid whatever order the collator gives.
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("numbers as numbers, case ignored")
        << QStringList{"Person 10", "person 2", "Person 2", "PERSON 1", "person 01", "Person 9"};
    QTest::newRow("equal to the collator, in their order")
        << QStringList{"b", "a", "B", "A", "\u00e9", "e", "E", "\u00c9"};
    // A soft hyphen or a control character alone weighs nothing to the
    // collator, but it is no empty label.
    QTest::newRow("empty labels first") << QStringList{"z", "\u00ad", "\u0001", "", "a", ""};
    QTest::newRow("scripts and marks") << QStringList{"\u1f08\u03b4\u03b5\u03bb\u03c6\u03cc\u03c4\u03b7\u03c2",
                                                     "\u00c4hrenfeld", "Ahrenfeld", "\u039c\u03b1\u03c5\u03c1\u03bf",
                                                     "Zeno", "01 Preface", "1 Preface", "Oettinger", "\u00d6ttinger"};
    // Enough labels that an unstable sort would move equal ones.
    QStringList spellings;
    for (int index = 0; index < 48; ++index) {
        // 7 and 48 have no common factor, so the values 0 to 47 each come up once, in mixed order.
        // The low four bits choose the capitals and the rest the number: index 5 gives 35, binary
        // 100011, and so "ABcd 2". That makes three groups of sixteen spellings that differ only
        // in case.
        const int shuffled = index * 7 % 48;
        QString word = QStringLiteral("abcd");
        for (int letter = 0; letter < 4; ++letter) {
            if (shuffled & (1 << letter))
                word[letter] = word[letter].toUpper();
        }
        spellings << word + QLatin1Char(' ') + QString::number(shuffled / 16);
    }
    QTest::newRow("many equal but for case") << spellings;
    // Enough labels that several threads make their keys, each with a
    // collator of its own that must order numbers and case as this one does.
    QStringList many;
    const QStringList stems{"anna", "Anna", "\u00c4hrenfeld", "Ahrenfeld", "zeno", "\u039c\u03b1\u03c5\u03c1\u03bf", "B"};
    // The factors share no divisor with 7 or 1500, so stems and numbers run through their full
    // ranges and no label repeats within the 6000. Index 2 gives stem 3 and 15838 % 1500 = 838,
    // hence "Ahrenfeld 838". The stems anna and Anna still yield labels that differ only in case.
    for (int index = 0; index < 6000; ++index)
        many << stems[index * 5 % stems.size()] + QLatin1Char(' ') + QString::number(index * 7919 % 1500);
    QTest::newRow("many, keys made by several threads") << many;
}

void TestTreeItems::sortByLabelKeysMatchesSortingByItems()
{
    QFETCH(QStringList, labels);
    TreeFixture fixture;
    auto *byKeys = new LabelItem(&fixture.context, fixture.tree.invisibleRootItem(), QStringLiteral("keys"));
    auto *byItems = new LabelItem(&fixture.context, fixture.tree.invisibleRootItem(), QStringLiteral("items"));
    QList<QTreeWidgetItem *> sortedByKeys;
    for (const QString &label : labels) {
        // These items have no parent yet, so the list alone holds them until addChildren() passes
        // them to byKeys. Their twins go straight under byItems in the same starting order, which
        // matters for labels that compare as equal.
        sortedByKeys.append(new LabelItem(&fixture.context, nullptr, label));
        new LabelItem(&fixture.context, byItems, label);
    }
    // The list is sorted before its items enter the tree, and byKeys is not sorted afterwards, so
    // its children show the result of sortByLabel() alone.
    sortByLabel(sortedByKeys, *fixture.collator);
    byKeys->addChildren(sortedByKeys);
    byItems->sortChildren(0, Qt::AscendingOrder);
    // Labels are compared by their exact text, so two spellings that are equal to the collator but
    // stand in swapped places make this fail.
    QCOMPARE(childLabels(byKeys), childLabels(byItems));
}

// The .moc include after this line is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
QUODEX_WIDGET_TEST_MAIN(TestTreeItems)
#include "tst_treeitems.moc"
