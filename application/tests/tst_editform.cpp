// The edit forms on a copy of the sample edition: the rows of every object
// kind and of a letter's metadata, the values opening creates, typing that
// changes exactly the right value, saving exactly the object's file, the
// ways of leaving a form that save it, one form per object and language,
// and a save that fails.
#include "base32.h"
#include "edition/editorcontext.h"
#include "edition/savestateindicator.h"
#include "editors/lineedit.h"
#include "editors/optionedit.h"
#include "editors/textedit.h"
#include "fakeform.h"
#include "formfixture.h"
#include "forms/editform.h"
#include "frontend.h"
#include "keyeditor.h"
#include "modaldriver.h"
#include "shell/centralwidget.h"
#include "shell/mainwindow.h"
#include "spec_v1_0.h"
#include "tree/dataitem.h"
#include "values_v1_0.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace spec::v1_0::anon_value;

namespace {

// The tests lean on what the sample says of Amalie: her sex is set to Female, she has an English
// profession, and she has no title in either language. Changing that in the sample breaks the byte
// comparisons and the value counts below.
const QString amalie = QString::fromUtf8("Amalie von Rühlbach");
const QString heinrich = QString::fromUtf8("Heinrich Öttinger");

// Each row of the first form layout below `page` as "<label>=<editor>",
// the editor being "line", "text" or "option".
QStringList rowsOf(QWidget *page)
{
    QStringList rows;
    auto *form = page->findChild<QFormLayout *>();
    if (!form)
        return rows;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
        QString editor = QStringLiteral("?");
        // An option editor is itself the field's widget, while line and text editors are the first
        // item of a layout in the field, so both shapes have to be looked at. A field that fits
        // neither keeps the "?" and so fails the comparison with the expected rows.
        if (qobject_cast<OptionEdit *>(field->widget()))
            editor = QStringLiteral("option");
        else if (field->layout() && qobject_cast<LineEdit *>(field->layout()->itemAt(0)->widget()))
            editor = QStringLiteral("line");
        else if (field->layout() && qobject_cast<TextEdit *>(field->layout()->itemAt(0)->widget()))
            editor = QStringLiteral("text");
        rows << (label ? label->text() : QStringLiteral("(no label)")) + QLatin1Char('=') + editor;
    }
    return rows;
}

// The editor in the row labelled `label` of the first form layout below `page`.
template <typename Editor>
Editor *editorOf(QWidget *page, const QString &label)
{
    auto *form = page->findChild<QFormLayout *>();
    for (int row = 0; form && row < form->rowCount(); ++row) {
        auto *text = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        if (!text || text->text() != label)
            continue;
        QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
        // The same two shapes as in rowsOf(). Asking for the wrong editor type gives null from the
        // cast, just as an unknown label does at the end.
        if (field->widget())
            return qobject_cast<Editor *>(field->widget());
        return qobject_cast<Editor *>(field->layout()->itemAt(0)->widget());
    }
    return nullptr;
}

QString personFile(const QString &name)
{
    // Relative to the edition's root. The same string serves to find or write the file through the
    // sample and as the key of the file in a snapshot.
    return QStringLiteral("person/") + toBase32(name);
}

// The person's file as messages show it: with the name it decodes to.
QString shownPersonFile(const QString &name)
{
    return personFile(name) + QStringLiteral(" (\"") + name + QStringLiteral("\")");
}

// Puts a directory where the edition's file `relative` was: no save can
// write over it.
bool blockFile(const SampleEdition &sample, const QString &relative)
{
    const QString path = sample.file(relative);
    // Fails if there was no file to remove, so a mistyped path does not pass for a blocked one.
    // The inner directory keeps the outer one from being empty, so that it cannot simply be
    // removed either.
    return QFile::remove(path) && QDir().mkpath(path + QStringLiteral("/inside"));
}

// A title far beyond QLineEdit's default limit of 32,767 characters.
QString longTitle()
{
    // "Rühlbach " has 9 characters, so 4445 repeats give 40005, and the cut to 40000 drops the
    // last five. The text then ends in "Rühl" and not in a blank, which matters because a line
    // editor strips outer blanks before it stores the text.
    return QString::fromUtf8("Rühlbach ").repeated(4445).left(40000);
}

DataItem *dataItemOf(QTreeWidgetItem *item)
{
    // Null for a tree row that stands for no object, such as a mere group; objectFormRows() uses
    // this to check that its path ends at an object.
    return dynamic_cast<DataItem *>(item);
}

// The key of `letter`'s translation in the language-id field value `language`.
QByteArray translationKey(const DataItem *letter, quint64 language)
{
    // The language field counts from 1 here: 1 is English and 2 is German. The property keys made
    // by FormFixture::propertyKey() use 0 and 1 for the same languages and -1 for a value shared
    // by both, so the two numberings must not be mixed.
    KeyEditor key(&spec::v1_0::metaSpec, QByteArray());
    key.setDecl(&spec::v1_0::keyDecl_TextTranslation, false);
    key.setUInt(1, letter->id);
    key.setUInt(2, language);
    return key.bytes();
}

} // namespace

// Each test opens its own copy of the sample through a FormFixture, so edits and blocked files do
// not reach the next test. An edit is followed through up to three places: the value store, which
// changes while typing; the files, compared by snapshots taken before and after; and the form's
// unsaved mark with the save indicator and the status bar. Snapshots and value counts are taken
// just before the step under test, since what happened earlier would otherwise count as its
// effect.
class TestEditForm : public QObject
{
    Q_OBJECT

private slots:
    void objectFormRows_data();
    void objectFormRows();
    void personWithoutPropertiesCreatesOnlyItsSex();
    void letterForm();
    void selectedSideTabShowsItsLabelWhole();
    void letterOpeningCreatesItsTranslationOnly();
    void letterWithoutContentOpensEmpty();
    void typingChangesExactlyItsValue();
    void indicatorClickWritesExactlyTheObjectFile();
    void indicatorShowsTheIconOfTheSaveState();
    void commitOfASavedFormDoesNothing();
    void leavingSaves_data();
    void leavingSaves();
    void closingALettersFormsSavesIt();
    void translationWritesOnlyItsLanguage_data();
    void translationWritesOnlyItsLanguage();
    void oneFormPerObjectAndLanguage();
    void sexIsOneValueForBothLanguages();
    void optionChangeMarksTheFormUnsaved_data();
    void optionChangeMarksTheFormUnsaved();
    void failedSaveKeepsFormOpenAndLosesNothing();
    void failedSaveStaysInTheStatusBar_data();
    void failedSaveStaysInTheStatusBar();
    void formsThatCannotSaveStayOpen();
    void closeDirectoryAsksForUnsavedForm_data();
    void closeDirectoryAsksForUnsavedForm();
    void closeQuestionNamesWhatIsLost();
    void failingEditorIsReported();
    void fileChangedOnDiskIsOverwrittenOnlyWhenAllowed_data();
    void fileChangedOnDiskIsOverwrittenOnlyWhenAllowed();
    void longLineReachesTheStoreWhole_data();
    void longLineReachesTheStoreWhole();
};

void TestEditForm::objectFormRows_data()
{
    // The path {1, 0, 0}, for example, means the top-level item 1, its child 0, and that one's
    // child 0. Kinds that are grouped in the tree need three steps, the others two.
    QTest::addColumn<QList<int>>("path");   // child indexes from the top level
    QTest::addColumn<QStringList>("expected");
    const QStringList comment({"ID Alias:=line", "Content:=text", "Sources:=line", "Literature:=line"});
    // The order is part of the test: a row's index is also the property's number in its key.
    // Counting from 0, "Sex:" is 2, "Title:" is 5 and "Biography:" is 24, which makes 25 rows; the
    // other tests use these numbers directly.
    QStringList person;
    for (const char *label : {"ID Alias:", "Name:"})
        person << QString::fromLatin1(label) + "=line";
    person << "Sex:=option";
    for (const char *label : {"Born:", "Died:", "Title:", "Office/Function:", "Profession:", "Reign/Term of Office:",
                              "Ethnicity:", "Religious affiliation:", "Political affiliation:",
                              "Political opposition:", "Friendship:", "Father:", "Mother:", "Siblings:", "Spouse:",
                              "Children:", "Places:", "Regions:", "Links:", "Sources:", "Literature:"})
        person << QString::fromLatin1(label) + "=line";
    person << "Biography:=text";
    QStringList location;
    for (const char *label : {"ID Alias:", "Name:", "Ancient Name:", "Country:", "County:", "Roman Praefecture:",
                              "Roman Dioecese:", "Roman Province:", "GettyID:"})
        location << QString::fromLatin1(label) + "=line";
    location << "Description:=text" << "Sources:=line" << "Literature:=line";
    QTest::newRow("person") << QList<int>({0, 0}) << person;
    QTest::newRow("location") << QList<int>({1, 0, 0}) << location;
    QTest::newRow("bibliography") << QList<int>({2, 1, 0}) << QStringList({"ID Expansion:=line", "Link:=line"});
    QTest::newRow("philological comment") << QList<int>({3, 0}) << comment;
    QTest::newRow("historical comment") << QList<int>({4, 0, 0}) << comment;
    QTest::newRow("intro") << QList<int>({6, 0}) << QStringList({"Title:=line", "Text:=text"});
}

void TestEditForm::objectFormRows()
{
    QFETCH(QList<int>, path);
    QFETCH(QStringList, expected);
    FormFixture fixture;
    QVERIFY(fixture.open());
    QTreeWidgetItem *item = fixture.context()->treeWidget->topLevelItem(path.first());
    for (int step = 1; step < path.size(); ++step)
        item = item->child(path[step]);
    QVERIFY2(dataItemOf(item), qPrintable(item->text(0) + " is no object"));
    const auto files = fixture.snapshot();
    // Counted after loading and before the form opens, so that a difference can come from the form
    // alone.
    const int values = fixture.store()->count();
    fixture.central()->openDataItem(item, curspec::LanguageId_de);
    auto *form = qobject_cast<EditForm *>(fixture.context()->tabWidget->currentWidget());
    QVERIFY2(form, "no form opened");
    QCOMPARE(form->size(), QSize(916, 644));
    QCOMPARE(rowsOf(form), expected);

    // Every line row shows its stored German value, without creating one.
    for (int position = 0; position < expected.size(); ++position) {
        // Text and option rows are left out here; their editors have no single line to compare
        // with a value_TextLine.
        if (!expected[position].endsWith("=line"))
            continue;
        auto *editor = editorOf<LineEdit>(form, expected[position].section('=', 0, 0));
        // With false as its second argument typedValue() only looks the value up and returns null
        // if there is none. With true it would create the value, and the count checked after this
        // loop would no longer speak for the form.
        auto *stored = fixture.store()->typedValue<value_TextLine>(
            FormFixture::propertyKey(dataItemOf(item), quint32(position), curspec::LanguageId_de), false);
        QCOMPARE(editor->text(), stored ? stored->text : QString());
    }
    QCOMPARE(fixture.store()->count(), values);
    QVERIFY2(!form->isUnsaved() && fixture.context()->saveStateIndicator->isSaved(), "opening marked the form unsaved");
    QVERIFY2(FormFixture::changed(files, fixture.snapshot()).isEmpty(), "opening a form wrote a file");
}

// Opening a form makes no values for empty text rows, but the sex row needs one to edit. The store
// must therefore grow by exactly one value, and the form must still count as saved, since the user
// has changed nothing.
void TestEditForm::personWithoutPropertiesCreatesOnlyItsSex()
{
    FormFixture fixture;
    const QString name = QStringLiteral("Zacharias Leer");
    // Written before open(), because the edition is read there. An empty file still makes a
    // person, whose name comes from the file name; the "Name:" property stays empty.
    QVERIFY(fixture.sample->write(personFile(name), QByteArray()));
    QVERIFY(fixture.open());
    const int values = fixture.store()->count();
    EditForm *form = fixture.openForm(name, curspec::LanguageId_en);
    QVERIFY(form);
    QCOMPARE(rowsOf(form).size(), 25);
    QCOMPARE(fixture.store()->count(), values + 1);
    // The language -1 marks the value as common to both languages, so the English form opened here
    // and a German one would edit the same sex.
    const QByteArray sexKey = FormFixture::propertyKey(form->dataItem, 2, -1);
    auto *sex = fixture.store()->typedValue<value_PersonSex>(sexKey, false);
    QVERIFY2(sex && sex->sex == 0, "the form did not create an unset sex shared by both languages");
    auto *option = editorOf<OptionEdit>(form, "Sex:");
    QVERIFY(!option->findChild<QCheckBox *>()->isChecked());
    QVERIFY(!option->findChild<QComboBox *>()->isEnabled());
    // The stored 0 means unset, 1 is Male and 2 is Female, so the choice's index is the stored
    // number less one. An unset sex has no index of its own: the choice stays on the first entry
    // and is disabled, and the unchecked box tells it apart from a real Male.
    QCOMPARE(option->findChild<QComboBox *>()->currentText(), QStringLiteral("Male"));
    QCOMPARE(editorOf<LineEdit>(form, "Name:")->text(), QString());
    QCOMPARE(editorOf<TextEdit>(form, "Biography:")->toPlainText(), QString());
    QVERIFY(!form->isUnsaved());
}

void TestEditForm::letterForm()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    // Letters of different books share their titles, so the third argument names the book in whose
    // branch the letter is looked up.
    EditForm *form = fixture.openForm("Epistula 1", curspec::LanguageId_en, "Liber I");
    QVERIFY(form);
    auto *tabs = form->findChild<QTabWidget *>();
    QVERIFY2(tabs, "the letter form has no side tabs");
    QStringList titles;
    for (int tab = 0; tab < tabs->count(); ++tab)
        titles << tabs->tabText(tab);
    // Just the first two tabs are compared, because the annotation tabs that follow are not the
    // subject here.
    QCOMPARE(titles.mid(0, 2), QStringList({"Translation", "Metadata"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabPosition(), QTabWidget::West);

    // Sixteen rows, of which "Summary:" and "Date Comment:" are multi-line. The label is wrapped
    // in a QByteArray for the comparison, since == on two plain character pointers would compare
    // addresses and not the text.
    QStringList metadata;
    for (const char *label : {"Summary:", "Date:", "Date Comment:", "Sender:", "Addressee:", "Topic:",
                              "Other Persons:", "Ethnic Groups:", "Social Groups:", "Religious Groups:",
                              "Functional Groups:", "Professional Groups:", "Place:", "Region:", "Text Type:",
                              "Formal Peculiarities:"})
        metadata << QString::fromLatin1(label)
                        + (QByteArray(label) == "Summary:" || QByteArray(label) == "Date Comment:" ? "=text" : "=line");
    QCOMPARE(rowsOf(tabs->widget(1)), metadata);

    auto *translation = fixture.store()->typedValue<value_TextMultiline>(translationKey(form->dataItem, 1), false);
    QVERIFY(translation);
    auto *editor = tabs->widget(0)->findChild<TextEdit *>();
    // The store keeps a multi-line text as a list of lines, the editor as one string, so they are
    // joined before comparing.
    QCOMPARE(editor->toPlainText(), translation->text.join('\n'));
    QVERIFY(!form->isUnsaved());
}

// The style sheet draws the selected side tab's label at 13 px in bold; the
// tab, less the style's padding, holds it whole whichever tab is selected,
// also when the desktop's font is smaller.
void TestEditForm::selectedSideTabShowsItsLabelWhole()
{
    const QFont desktop = QApplication::font();
    // The application font is global and would leak into the tests that follow. The guard also
    // runs when a failed QVERIFY returns early, and being declared before the fixture it puts the
    // font back after the window is gone.
    const auto restore = qScopeGuard([desktop] { QApplication::setFont(desktop); });
    QFont small = desktop;
    small.setPixelSize(10);
    // Set before the fixture builds its window, so that the tabs are laid out with the small font
    // from the start.
    QApplication::setFont(small);
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm("Epistula 1", curspec::LanguageId_en, "Liber I");
    QVERIFY(form);
    fixture.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window()));
    QTabBar *bar = form->findChild<QTabWidget *>()->tabBar();
    // Rebuilds the font the style sheet uses for a selected tab, since the bar's own font need not
    // be the one its selected label is drawn in. Size and weight here have to follow the style
    // sheet if that is changed.
    QFont selected = bar->font();
    selected.setPixelSize(13);
    selected.setBold(true);
    const QFontMetrics metrics(selected);
    const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    QVERIFY2(bar->count() > 2, "the letter form has no annotation tabs");
    for (int tab = 0; tab < bar->count(); ++tab) {
        // Selecting each tab in turn matters, because the bold label is wider than the plain one
        // and a tab sized for the plain text would cut it off only while selected.
        bar->setCurrentIndex(tab);
        const int room = bar->tabRect(tab).width() - padding;
        const int needed = metrics.horizontalAdvance(bar->tabText(tab));
        QVERIFY2(room >= needed, qPrintable(QStringLiteral("the selected tab \"%1\" has %2 px for a label of %3 px")
                                                .arg(bar->tabText(tab)).arg(room).arg(needed)));
    }
}

void TestEditForm::letterOpeningCreatesItsTranslationOnly()
{
    FormFixture fixture;
    // Emptied before loading, so that the letter has no translation in either language and the
    // form has to create the one it edits.
    QVERIFY(fixture.sample->write("letter/1/3/translation", QByteArray()));
    QVERIFY(fixture.open());
    const auto files = fixture.snapshot();
    const int values = fixture.store()->count();
    EditForm *form = fixture.openForm("Epistula 3", curspec::LanguageId_de, "Liber I");
    QVERIFY(form);
    // One more value and not two: the German form must not create an English translation along
    // with its own. The 2 in the key below is German.
    QCOMPARE(fixture.store()->count(), values + 1);
    auto *translation = fixture.store()->typedValue<value_TextMultiline>(translationKey(form->dataItem, 2), false);
    QVERIFY2(translation && translation->text.isEmpty(), "no empty German translation was created");
    QVERIFY(!form->isUnsaved());
    QVERIFY2(FormFixture::changed(files, fixture.snapshot()).isEmpty(), "opening a letter wrote a file");
}

void TestEditForm::letterWithoutContentOpensEmpty()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    // Loading gives every letter a content; only the store can take it away.
    KeyEditor content(&spec::v1_0::metaSpec, QByteArray());
    content.setDecl(&spec::v1_0::keyDecl_TextContent, false);
    // "Epistula 2" is looked up in "Liber II" both here and when the form opens; the id and the
    // form must belong to the same letter.
    content.setUInt(1, dataItemOf(fixture.item("Epistula 2", "Liber II"))->id);
    fixture.store()->removeValue(content.bytes());
    QVERIFY(!fixture.store()->contains(content.bytes()));
    // Counted after the removal, so an equal count at the end shows that opening did not quietly
    // create the content again.
    const int values = fixture.store()->count();
    EditForm *form = fixture.openForm("Epistula 2", curspec::LanguageId_en, "Liber II");
    QVERIFY(form);
    QVERIFY2(!form->findChild<QTabWidget *>(), "a letter without content got tabs");
    QVERIFY(!form->letterSplitter());
    QCOMPARE(fixture.store()->count(), values);
}

void TestEditForm::typingChangesExactlyItsValue()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    const auto files = fixture.snapshot();
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    SaveStateIndicator *indicator = fixture.context()->saveStateIndicator;
    // Property 5 is the title and 24 the biography, by the row order of the person form; the last
    // argument 0 is English and 1 is German.
    const QByteArray titleKey = FormFixture::propertyKey(form->dataItem, 5, 0);
    const QByteArray biographyKey = FormFixture::propertyKey(form->dataItem, 24, 0);
    const int values = fixture.store()->count();

    auto *title = editorOf<LineEdit>(form, "Title:");
    // The field keeps the blanks as typed, or the cursor would jump while someone is still
    // writing. The stored value has them trimmed and collapsed: "  two   words " becomes "two
    // words". Fourteen key presses end in one new value, not one for each key.
    QTest::keyClicks(title, "  two   words ");
    QCOMPARE(title->text(), QStringLiteral("  two   words "));
    auto *stored = fixture.store()->typedValue<value_TextLine>(titleKey, false);
    QVERIFY2(stored, "typing created no value");
    QCOMPARE(stored->text, QStringLiteral("two words"));
    QCOMPARE(fixture.store()->count(), values + 1);
    QVERIFY(form->isUnsaved() && !indicator->isSaved());
    auto *german = fixture.store()->typedValue<value_TextLine>(FormFixture::propertyKey(form->dataItem, 5, 1), false);
    QVERIFY2(!german, "typing in the English form created a German value");

    // In a multi-line text each line is trimmed by itself and an empty line in the middle is kept:
    // "first ", "" and "  third" become "first", "" and "third".
    editorOf<TextEdit>(form, "Biography:")->setPlainText("first \n\n  third");
    QCOMPARE(fixture.store()->typedValue<value_TextMultiline>(biographyKey, false)->text,
             QStringList({"first", "", "third"}));

    // Traces one value through the box and the choice. Unchecking stores 0 and disables the
    // choice, which still shows Female; checking again takes the value from the choice and stores
    // 2; choosing index 0 stores 1, Male. An unchecked box thus does not forget the last choice.
    auto *option = editorOf<OptionEdit>(form, "Sex:");
    option->findChild<QCheckBox *>()->click();
    const QByteArray sexKey = FormFixture::propertyKey(form->dataItem, 2, -1);
    QCOMPARE(int(fixture.store()->typedValue<value_PersonSex>(sexKey, false)->sex), 0);
    QVERIFY(!option->findChild<QComboBox *>()->isEnabled());
    QCOMPARE(option->findChild<QComboBox *>()->currentText(), QStringLiteral("Female"));
    option->findChild<QCheckBox *>()->click();
    QCOMPARE(int(fixture.store()->typedValue<value_PersonSex>(sexKey, false)->sex), 2);
    option->findChild<QComboBox *>()->setCurrentIndex(0);
    QCOMPARE(int(fixture.store()->typedValue<value_PersonSex>(sexKey, false)->sex), 1);

    // The edits above reached the store at once, but files are written by a commit alone. This has
    // to stay the last check, as it covers all the edits before it.
    QVERIFY2(FormFixture::changed(files, fixture.snapshot()).isEmpty(), "an edit wrote a file before the commit");
}

void TestEditForm::indicatorClickWritesExactlyTheObjectFile()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    const auto before = fixture.snapshot();
    QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    fixture.context()->saveStateIndicator->click();
    const auto after = fixture.snapshot();
    const QString file = personFile(amalie);
    QCOMPARE(FormFixture::changed(before, after), QStringList({file}));
    // The expected bytes are the old file with one section put in before the profession, so
    // anything else the save reorders or reformats makes the test fail. If the sample had no
    // English profession, replace() would insert nothing and the comparison would fail as well.
    QByteArray expected = before.value(file);
    expected.replace("profession [en]:", "title [en]:\n\tBaroness\nprofession [en]:");
    QCOMPARE(after.value(file), expected);
    QVERIFY(!form->isUnsaved());
    QVERIFY(fixture.context()->saveStateIndicator->isSaved());
}

void TestEditForm::indicatorShowsTheIconOfTheSaveState()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    SaveStateIndicator *indicator = fixture.context()->saveStateIndicator;
    const QString saved = QStringLiteral(":/images/saved_icon.svg");
    const QString unsaved = QStringLiteral(":/images/unsaved_icon.svg");
    // Checked before any form is open, so the indicator has to start out as saved and not wait for
    // a first form to set it.
    QVERIFY2(rendersAs(indicator->icon(), saved), "a freshly opened directory does not show the saved icon");
    QCOMPARE(indicator->toolTip(), QStringLiteral("Indicates if there are unsaved Changes on current tab"));
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    QVERIFY2(rendersAs(indicator->icon(), unsaved), "an edit does not show the unsaved icon");
    indicator->click();
    // Asked before the icon, so that a save that failed is not reported as a wrong icon.
    QVERIFY2(!form->isUnsaved(), "the click did not save");
    QVERIFY2(rendersAs(indicator->icon(), saved), "a save does not show the saved icon");
}

void TestEditForm::commitOfASavedFormDoesNothing()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    // A saved form under a file that cannot be written: a commit that
    // called the store would fail and say so.
    const QString path = fixture.sample->file(personFile(amalie));
    QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    SaveStateIndicator *indicator = fixture.context()->saveStateIndicator;
    // Set by hand against the form's own state. A commit that went on to save would turn the
    // indicator to saved, so finding it still unsaved afterwards shows that commitChanges()
    // returned early.
    indicator->setUnsaved();
    const QByteArray log = captureConsole([&] { form->commitChanges(); });
    QVERIFY2(log.isEmpty(), log.constData());
    QVERIFY2(!indicator->isSaved(), "a commit without edits touched the indicator");
    QVERIFY(!fixture.window()->statusBar()->currentMessage().startsWith("Error"));
}

void TestEditForm::leavingSaves_data()
{
    // Each way out must save by itself, without a click on the indicator. The second column tells
    // whether Amalie's form is gone afterwards; a mere tab change saves the form and leaves it
    // open.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("closes");
    QTest::newRow("tab change") << "tab change" << false;
    QTest::newRow("close button") << "close button" << true;
    QTest::newRow("close other tabs") << "close other tabs" << true;
    QTest::newRow("close directory") << "close directory" << true;
}

void TestEditForm::leavingSaves()
{
    QFETCH(QString, way);
    QFETCH(bool, closes);
    FormFixture fixture;
    QVERIFY(fixture.open());
    fixture.window()->show();
    // Opened first so that it takes tab 0 and Amalie's form takes tab 1. The ways of leaving below
    // rely on these two positions.
    QVERIFY(fixture.openForm(heinrich, curspec::LanguageId_en));
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    // Taken after the typing, so the change found later is due to leaving the form.
    const auto before = fixture.snapshot();
    QTabWidget *tabs = fixture.context()->tabWidget;
    QCOMPARE(tabs->currentWidget(), form);
    if (way == "tab change") {
        tabs->setCurrentIndex(0);
    } else if (way == "close button") {
        emit tabs->tabCloseRequested(1);
    } else if (way == "close other tabs") {
        ModalDriver driver;
        // Queued before the mouse press, because the menu is opened and answered while the press
        // is being handled; allAnswered() is asked straight after it. The click is on tab 0, so
        // the "other" tab that closes is Amalie's.
        driver.expect(ModalDriver::choose("Close other tabs"));
        QTest::mousePress(tabs->tabBar(), Qt::RightButton, {}, tabs->tabBar()->tabRect(0).center());
        QVERIFY(driver.allAnswered());
    } else {
        fixture.window()->findChild<QAction *>("action_Close")->trigger();
        QVERIFY2(!fixture.window()->openCentralWidget(), "the directory stayed open");
    }
    QCOMPARE(FormFixture::changed(before, fixture.snapshot()), QStringList({personFile(amalie)}));
    QVERIFY(fixture.snapshot().value(personFile(amalie)).contains("title [en]:\n\tBaroness\n"));
    // The count is read only while the directory is still open, as the tab widget goes with the
    // directory. Of the two tabs one remains if the form closed, otherwise both.
    if (way != "close directory")
        QCOMPARE(tabs->count(), closes ? 1 : 2);
}

void TestEditForm::closingALettersFormsSavesIt()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm("Epistula 1", curspec::LanguageId_de, "Liber II");
    auto *translation = form->findChild<QTabWidget *>()->widget(0)->findChild<TextEdit *>();
    translation->appendPlainText("Nachtrag");
    const auto before = fixture.snapshot();
    // Closes by object and not by tab index, so the form has to be found from its data item and
    // saved before it goes.
    fixture.central()->closeDataItemForms(form->dataItem);
    QCOMPARE(fixture.context()->tabWidget->count(), 0);
    const QStringList changed = FormFixture::changed(before, fixture.snapshot());
    // Asks whether the translation is among the written files and not whether it is the only one,
    // so that a save may write other files of the letter too. The next test is the strict one
    // about the bytes.
    QVERIFY2(changed.contains("letter/2/1/translation"), qPrintable(changed.join(", ")));
    QVERIFY(fixture.snapshot().value("letter/2/1/translation").contains("\tNachtrag\n"));
}

void TestEditForm::translationWritesOnlyItsLanguage_data()
{
    QTest::addColumn<int>("language");
    // The translation file holds both languages, each under its own header line, with the text
    // lines indented by a tab.
    QTest::addColumn<QByteArray>("own");     // the section header of the form's language
    QTest::addColumn<QByteArray>("other");
    QTest::newRow("en") << int(curspec::LanguageId_en) << QByteArray("[en]:\n") << QByteArray("[de]:\n");
    QTest::newRow("de") << int(curspec::LanguageId_de) << QByteArray("[de]:\n") << QByteArray("[en]:\n");
}

// The "Translation" page edits its own language's translation: saving
// rewrites that section of the file and leaves the other one as it was.
void TestEditForm::translationWritesOnlyItsLanguage()
{
    QFETCH(int, language);
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, other);
    FormFixture fixture;
    QVERIFY(fixture.open());
    const QString file = QStringLiteral("letter/2/3/translation");
    const QByteArray before = fixture.snapshot().value(file);
    // The section of `header` in `bytes`: from it to the next section or the end.
    const auto section = [](const QByteArray &bytes, const QByteArray &header) {
        const int start = bytes.indexOf(header);
        if (start < 0)
            return QByteArray("(no section)");
        // The newline before the next header still belongs to this section, hence the + 1. In
        // "[en]:\n\tA\n[de]:\n\tB\n" the English section starts at 0 and "\n[" is found at 8, so
        // nine bytes are taken, up to and including the newline after A. The last section has no
        // successor and -1 takes the rest.
        const int next = bytes.indexOf("\n[", start);
        return bytes.mid(start, next < 0 ? -1 : next + 1 - start);
    };
    // A header alone is 6 bytes and "(no section)" 12, so more than 20 means that there is real
    // text. Without this check two missing sections would compare equal and prove nothing.
    QVERIFY2(section(before, own).size() > 20 && section(before, other).size() > 20,
             "the sample letter lacks a translation in both languages");

    EditForm *form = fixture.openForm(QStringLiteral("Epistula 3"), curspec::LanguageId(language), QStringLiteral("Liber II"));
    QVERIFY(form);
    auto *translation = form->findChild<QTabWidget *>()->widget(0)->findChild<TextEdit *>();
    QVERIFY(translation);
    translation->appendPlainText(QStringLiteral("Nachtrag"));
    form->commitChanges();
    QVERIFY2(!form->isUnsaved(), "saving failed");

    const QByteArray after = fixture.snapshot().value(file);
    QCOMPARE(section(after, own), section(before, own) + "\tNachtrag\n");
    QCOMPARE(section(after, other), section(before, other));
    // Ten bytes: the tab, eight letters and the newline. The total size also covers whatever lies
    // outside the two sections.
    QCOMPARE(after.size(), before.size() + int(qstrlen("\tNachtrag\n")));
}

void TestEditForm::oneFormPerObjectAndLanguage()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    QTabWidget *tabs = fixture.context()->tabWidget;
    EditForm *english = fixture.openForm(amalie, curspec::LanguageId_en);
    QVERIFY(fixture.openForm(heinrich, curspec::LanguageId_en));
    // Opening the same object in the same language again must bring back the same form and not add
    // a second one; two forms over one value could show different texts. Another language is
    // another form.
    QCOMPARE(fixture.openForm(amalie, curspec::LanguageId_en), english);
    EditForm *german = fixture.openForm(amalie, curspec::LanguageId_de);
    QVERIFY(german && german != english);
    QCOMPARE(german->language, curspec::LanguageId_de);
    QVERIFY(fixture.openForm("Epistula 2", curspec::LanguageId_de, "Liber II"));
    QStringList titles;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        titles << tabs->tabText(tab);
        QVERIFY2(!tabs->tabIcon(tab).isNull(), qPrintable(tabs->tabText(tab) + " has no icon"));
    }
    // Titles are the object's label and the language, with the book put before a letter, since
    // "Epistula 2" alone would fit several letters. The repeated opening above has left no fifth
    // tab and has not moved the first.
    QCOMPARE(titles, QStringList({amalie + " - en", heinrich + " - en", amalie + " - de",
                                  "Liber II, Epistula 2 - de"}));

    // Selecting an object brings its form in the selected language forward.
    fixture.context()->languageCombo->setCurrentIndex(0);
    fixture.context()->treeWidget->setCurrentItem(fixture.item(amalie));
    QCOMPARE(tabs->currentWidget(), english);
    // The new label must reach the forms in both languages, at tabs 0 and 2, and keep the language
    // suffix of each.
    fixture.central()->relabelDataItemForms(english->dataItem, "Amalie R.");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Amalie R. - en"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Amalie R. - de"));
}

void TestEditForm::sexIsOneValueForBothLanguages()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *english = fixture.openForm(amalie, curspec::LanguageId_en);
    editorOf<OptionEdit>(english, "Sex:")->findChild<QCheckBox *>()->click();
    // Opened after the click, so the form has to take the sex from the shared value in the store;
    // the English form's edit is not saved explicitly first.
    EditForm *german = fixture.openForm(amalie, curspec::LanguageId_de);
    auto *option = editorOf<OptionEdit>(german, "Sex:");
    QVERIFY2(!option->findChild<QCheckBox *>()->isChecked(), "the German form shows another sex");
}

void TestEditForm::optionChangeMarksTheFormUnsaved_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("check box") << false;
    QTest::newRow("choice") << true;
}

// The sample's Amalie has a sex: unchecking it and choosing another are
// each an edit of the form.
void TestEditForm::optionChangeMarksTheFormUnsaved()
{
    QFETCH(bool, choose);
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    auto *option = editorOf<OptionEdit>(form, "Sex:");
    QVERIFY(option && !form->isUnsaved());
    auto *combo = option->findChild<QComboBox *>();
    // An unset sex would have its choice disabled, and then neither row of the test would be the
    // edit it is meant to be.
    QVERIFY2(combo->isEnabled(), "the sample's sex is not set");
    // Picks whichever entry is not current, because QComboBox sends no change signal when the
    // index stays the same.
    if (choose)
        combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
    else
        option->findChild<QCheckBox *>()->click();
    QVERIFY2(form->isUnsaved() && !fixture.context()->saveStateIndicator->isSaved(),
             "the change of the sex left the form saved");
}

// Follows one edit through a failure and its repair: the first save fails, the form refuses to
// close, opening the person again returns the same form with the edit in it, and once the file is
// back a second click writes it.
void TestEditForm::failedSaveKeepsFormOpenAndLosesNothing()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    const QString path = fixture.sample->file(personFile(amalie));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    // Set aside and put back as it was: a file removed for good would be
    // asked about before it is written again.
    QVERIFY(QFile::rename(path, path + ".aside") && QDir().mkdir(path));

    QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    SaveStateIndicator *indicator = fixture.context()->saveStateIndicator;
    const QByteArray log = captureConsole([&] { indicator->click(); });
    // The failure is logged once, by the commit. A count of two would mean that the same exception
    // was caught and reported at a further level.
    QVERIFY2(log.startsWith("info|") && log.contains(" EditForm::commitChanges()|exception: \"") && log.count("exception: \"") == 1, log.constData());
    QVERIFY(form->isUnsaved() && !indicator->isSaved());
    const QString status = fixture.window()->statusBar()->currentMessage();
    // "Error saving: " is 14 characters long, so a longer message is one that gives a reason after
    // it.
    QVERIFY2(status.startsWith("Error saving: ") && status.size() > 14, qPrintable(status));

    QTabWidget *tabs = fixture.context()->tabWidget;
    // Closing the tab tries to save again and fails again, so the tab has to stay, or the edit
    // would be lost without a question.
    captureConsole([&] { emit tabs->tabCloseRequested(0); });
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0), form);
    QCOMPARE(fixture.openForm(amalie, curspec::LanguageId_en), form);

    QVERIFY(QDir().rmdir(path) && QFile::rename(path + ".aside", path));
    indicator->click();
    QVERIFY(!form->isUnsaved() && indicator->isSaved());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QByteArray expected = bytes;
    // Built from the bytes read before the failure, so that a first attempt which left something
    // half done in the file or in the store would show.
    expected.replace("profession [en]:", "title [en]:\n\tBaroness\nprofession [en]:");
    QCOMPARE(saved.readAll(), expected);
}

void TestEditForm::failedSaveStaysInTheStatusBar_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("file");     // what another program changes
    QTest::addColumn<QString>("change");   // "directory": a directory in its place; "rewrite": new bytes
    QTest::addColumn<QString>("shown");    // what the report says after "Error saving: "
    QTest::newRow("person file is a directory")
        << amalie << QString() << personFile(amalie) << "directory"
        << QStringLiteral("Error writing object file ") + shownPersonFile(amalie) + QStringLiteral(": Is a directory");
    QTest::newRow("person file changed on disk, Cancel")
        << amalie << QString() << personFile(amalie) << "rewrite"
        << QStringLiteral("Error writing object file ") + shownPersonFile(amalie)
               + QStringLiteral(": changed on disk since it was read");
    QTest::newRow("letter file is a directory")
        << "Epistula 1" << "Liber II" << "letter/2/1/translation" << "directory"
        << "Error writing letter translation file letter/2/1/translation";
}

// A failed save's report stays until the next message: a scholar who looked
// away still learns why the save icon is red.
void TestEditForm::failedSaveStaysInTheStatusBar()
{
    QFETCH(QString, item);
    QFETCH(QString, parent);
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(QString, shown);
    // Outlives the window, whose closing commits and may ask again.
    ModalDriver driver;
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(item, curspec::LanguageId_en, parent);
    QVERIFY(form);
    // The rows without a parent are persons, edited in a line; the row with a book is a letter,
    // edited in its translation text.
    if (parent.isEmpty())
        QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    else
        form->findChild<QTabWidget *>()->widget(0)->findChild<TextEdit *>()->appendPlainText("Addendum");
    QVERIFY(form->isUnsaved());
    // Done after the edition was read and the form edited, so the save is the first to meet the
    // changed file.
    if (change == "directory")
        QVERIFY(blockFile(*fixture.sample, file));
    else
        QVERIFY(fixture.sample->write(file, "name [en]:\n\tAmalie (from elsewhere)\n"));

    // A rewritten file brings up a question, which Cancel turns into a failed save. A directory in
    // the file's place fails without asking, so no answer is queued and any box that does appear
    // shows up in driver.unexpected.
    if (change == "rewrite")
        driver.expect(ModalDriver::press(QMessageBox::Cancel));
    captureConsole([&] { fixture.context()->saveStateIndicator->click(); });
    QVERIFY2(driver.allAnswered() && driver.unexpected.isEmpty(), "the save asked other than expected");
    QVERIFY(form->isUnsaved());
    QStatusBar *bar = fixture.window()->statusBar();
    QVERIFY2(bar->currentMessage().startsWith(QStringLiteral("Error saving: ") + shown), qPrintable(bar->currentMessage()));
    // A timeout of 0 is QStatusBar's way to keep a message until it is cleared or replaced; any
    // other number would take the report away after that many milliseconds.
    QVERIFY2(statusTimeout(bar) == 0,
             qPrintable(QStringLiteral("the report goes after %1 ms").arg(statusTimeout(bar))));
}

void TestEditForm::formsThatCannotSaveStayOpen()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    fixture.window()->show();
    QTabWidget *tabs = fixture.context()->tabWidget;
    // The logs are shared with the forms and outlive them, so deletions can still be counted after
    // a form is gone. The last two forms write to the same log.
    auto stuck = std::make_shared<FakeFormLog>();
    auto saving = std::make_shared<FakeFormLog>();
    // The second argument tells whether the form manages to save. This one does not, so a request
    // to close its tab must leave all three tabs in place.
    tabs->addTab(new FakeForm(FormKey{1, 0}, false, stuck), "stuck");
    tabs->addTab(new FakeForm(FormKey{2, 0}, true, saving), "saving");
    tabs->addTab(new FakeForm(FormKey{3, 0}, true, saving), "kept");
    emit tabs->tabCloseRequested(0);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(stuck->deleted, 0);

    ModalDriver driver;
    driver.expect(ModalDriver::choose("Close other tabs"));
    QTest::mousePress(tabs->tabBar(), Qt::RightButton, {}, tabs->tabBar()->tabRect(2).center());
    QVERIFY(driver.allAnswered());
    // Tab 2 is kept because the menu was opened on it, tab 1 saves and is deleted, and tab 0
    // cannot save and stays. That leaves two tabs and one deletion in the shared log.
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("stuck"));
    QCOMPARE(saving->deleted, 1);

    // Closing the directory has asked the user before it closes all tabs.
    fixture.central()->closeAllTabs();
    QCOMPARE(tabs->count(), 0);
    QCOMPARE(stuck->deleted, 1);
}

void TestEditForm::closeDirectoryAsksForUnsavedForm_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel") << int(QMessageBox::Cancel);
    QTest::newRow("discard") << int(QMessageBox::Discard);
}

void TestEditForm::closeDirectoryAsksForUnsavedForm()
{
    QFETCH(int, answer);
    FormFixture fixture;
    QVERIFY(fixture.open());
    fixture.window()->show();
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    const QString path = fixture.sample->file(personFile(amalie));
    // Blocked before the typing, so that no save of this edit can succeed and closing the
    // directory has to ask.
    QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    ModalDriver driver;
    driver.expect(ModalDriver::press(QMessageBox::StandardButton(answer)));
    captureConsole([&] { fixture.window()->findChild<QAction *>("action_Close")->trigger(); });
    // Exactly one box: a second would mean that the same failed save was asked about again on the
    // way out.
    QVERIFY2(driver.allAnswered() && driver.messageBoxes.size() == 1, "closing asked no question");
    if (answer == QMessageBox::Cancel) {
        QVERIFY2(fixture.window()->openCentralWidget(), "Cancel closed the directory");
        QCOMPARE(fixture.context()->tabWidget->currentWidget(), form);
        QVERIFY(form->isUnsaved());
    } else {
        QVERIFY2(!fixture.window()->openCentralWidget(), "Discard kept the directory open");
    }
}

// The question before edits are dropped names each object whose edits
// would go, and the file its save could not write.
void TestEditForm::closeQuestionNamesWhatIsLost()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    fixture.window()->show();
    const QStringList names{heinrich, amalie};
    for (const QString &name : names) {
        EditForm *form = fixture.openForm(name, curspec::LanguageId_en);
        // Each file is blocked before its form is edited. Opening the second form leaves the first
        // one, which tries to save it; without the block that save would succeed and Heinrich
        // would have nothing left to lose at the close.
        QVERIFY(blockFile(*fixture.sample, personFile(name)));
        QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Dr.");
    }
    ModalDriver driver;
    driver.expect(ModalDriver::press(QMessageBox::Cancel));
    captureConsole([&] { fixture.window()->findChild<QAction *>("action_Close")->trigger(); });
    // Both forms are named in a single question, one line each, and not asked about one after the
    // other.
    QVERIFY2(driver.allAnswered() && driver.messageBoxes.size() == 1, "closing asked no question");
    const QString question = driver.messageBoxes.front();
    for (const QString &name : names) {
        const QString line = name + QStringLiteral(" - en: Error writing object file ") + shownPersonFile(name);
        QVERIFY2(question.contains(line), qPrintable(QStringLiteral("no line \"%1\" in: %2").arg(line, question)));
    }
    QVERIFY2(fixture.window()->openCentralWidget(), "Cancel closed the directory");
}

void TestEditForm::failingEditorIsReported()
{
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    // A line editor over the multi-line biography finds a value of another class.
    LineEdit editor(fixture.context(), FormFixture::propertyKey(form->dataItem, 24, 0), nullptr);
    // Wired to the form as a real row would be. If the editor announced an edit although the store
    // refused it, the form would be marked unsaved for a change that never happened, which the
    // last check rules out.
    QObject::connect(&editor, &LineEdit::edited, form, &EditForm::markUnsaved);
    const QByteArray log = captureConsole([&] { QTest::keyClicks(&editor, "x"); });
    QVERIFY2(log.contains("exception: \"invalid value type requested\""), log.constData());
    QCOMPARE(fixture.window()->statusBar()->currentMessage(),
             QStringLiteral("Error editing: invalid value type requested"));
    QVERIFY(!form->isUnsaved());
}

void TestEditForm::fileChangedOnDiskIsOverwrittenOnlyWhenAllowed_data()
{
    QTest::addColumn<QByteArray>("theirs");   // empty: the other program removes the file
    QTest::addColumn<QString>("reason");
    QTest::newRow("rewritten") << QByteArray("name [en]:\n\tAmalie (from elsewhere)\n")
                               << "changed on disk since it was read";
    QTest::newRow("removed") << QByteArray() << "removed from disk since it was read";
}

// Another program rewrote or removed the person's file after the load: the
// save asks, Cancel (the default) keeps their bytes (or their removal) and
// the edit, Overwrite writes it.
void TestEditForm::fileChangedOnDiskIsOverwrittenOnlyWhenAllowed()
{
    QFETCH(QByteArray, theirs);
    QFETCH(QString, reason);
    FormFixture fixture;
    QVERIFY(fixture.open());
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    QTest::keyClicks(editorOf<LineEdit>(form, "Title:"), "Baroness");
    const QString file = personFile(amalie);
    // An empty array stands for a removal, so the two kinds of interference share one column. Both
    // happen after the typing and before the save.
    if (theirs.isEmpty())
        QVERIFY(QFile::remove(fixture.sample->file(file)));
    else
        QVERIFY(fixture.sample->write(file, theirs));

    ModalDriver driver;
    QString question;
    QString defaultButton;
    // Clicks the button `choose` picks; a box without it is closed.
    const auto answer = [&](const std::function<QAbstractButton *(QMessageBox *)> &choose) {
        // The returned handler runs later, when the box appears. `choose` is copied into it
        // because the argument of answer() is gone by then, while the strings are taken by
        // reference so that the test can read what the box showed.
        return [&, choose](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                modal->close();
                return;
            }
            question = box->windowTitle() + QLatin1Char('|') + box->text();
            defaultButton = box->defaultButton() == box->button(QMessageBox::Cancel) ? QStringLiteral("Cancel")
                                                                                        : QStringLiteral("other");
            if (QAbstractButton *button = choose(box))
                button->click();
            else
                box->close();
        };
    };
    const auto cancel = [](QMessageBox *box) { return box->button(QMessageBox::Cancel); };
    // "Overwrite" is searched by its text, since it is not looked up as a standard button. The &
    // that marks a shortcut letter is removed first, so "&Overwrite" matches as well; without a
    // match null is returned and the handler closes the box.
    const auto overwrite = [](QMessageBox *box) -> QAbstractButton * {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Overwrite"))
                return button;
        }
        return nullptr;
    };
    SaveStateIndicator *indicator = fixture.context()->saveStateIndicator;
    driver.expect(answer(cancel));
    captureConsole([&] { indicator->click(); });
    QVERIFY2(driver.allAnswered(), "the save did not ask");
    QVERIFY2(question.startsWith(QStringLiteral("Quodex - Warning|")) && question.contains(shownPersonFile(amalie))
                 && question.contains(QStringLiteral("changed on disk since they were read")),
             qPrintable(question));
    QCOMPARE(defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(fixture.window()->statusBar()->currentMessage(),
             QStringLiteral("Error saving: Error writing object file ") + shownPersonFile(amalie) + QStringLiteral(": ") + reason);
    QVERIFY(form->isUnsaved() && !indicator->isSaved());
    // After a rewrite the file must be there, true against false; after a removal it must not be,
    // false against true. The next comparison cannot tell a missing file from an empty one,
    // because value() returns an empty array for an unknown key.
    QVERIFY2(fixture.snapshot().contains(file) != theirs.isEmpty(), "Cancel wrote a removed file again");
    QCOMPARE(fixture.snapshot().value(file), theirs);

    // The same conflict has to be asked about again: Cancel must not make the save treat the other
    // program's version as already seen.
    driver.expect(answer(overwrite));
    indicator->click();
    QVERIFY(driver.allAnswered());
    QVERIFY(!form->isUnsaved() && indicator->isSaved());
    // The first failure's message has no timeout, so the successful save has to clear it itself.
    QVERIFY2(fixture.window()->statusBar()->currentMessage().isEmpty(),
             qPrintable(QStringLiteral("a mended failure still shows: ") + fixture.window()->statusBar()->currentMessage()));
    QVERIFY2(fixture.snapshot().value(file).contains("title [en]:\n\tBaroness\n"), fixture.snapshot().value(file).constData());
    QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join(QLatin1Char(','))));
}

void TestEditForm::longLineReachesTheStoreWhole_data()
{
    QTest::addColumn<QString>("way");
    // A null string stands for no value at all, which is why the test asks isNull() and not
    // isEmpty().
    QTest::addColumn<QString>("stored");   // the value before the form opens; null: none
    QTest::addColumn<QString>("saved");
    QTest::newRow("loaded, one key typed at the end") << "type" << longTitle() << longTitle() + "!";
    QTest::newRow("pasted") << "paste" << QString() << longTitle();
    QTest::newRow("entered in the enlarge window") << "enlarge" << QString() << longTitle();
}

void TestEditForm::longLineReachesTheStoreWhole()
{
    QFETCH(QString, way);
    QFETCH(QString, stored);
    QFETCH(QString, saved);
    FormFixture fixture;
    QVERIFY(fixture.open());
    const QByteArray titleKey = FormFixture::propertyKey(dataItemOf(fixture.item(amalie)), 5, 0);
    // Put straight into the store before the form opens, so the editor has to load all 40000
    // characters. If it cut them on loading, the one key typed afterwards would write the
    // shortened text back over the whole.
    if (!stored.isNull())
        fixture.store()->typedValue<value_TextLine>(titleKey, true)->text = stored;
    EditForm *form = fixture.openForm(amalie, curspec::LanguageId_en);
    auto *title = editorOf<LineEdit>(form, "Title:");
    ModalDriver driver;
    if (way == "type") {
        // The cursor goes to the end first, so that the sign is appended and the result is the
        // title followed by "!".
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClick(title, Qt::Key_Exclam);
    } else if (way == "paste") {
        QApplication::clipboard()->setText(saved);
        title->paste();
    } else {
        // The handler is set before enlarge(), which returns once the window has been closed; the
        // text goes in whole and is taken over by OK.
        driver.expect([&saved](QWidget *modal) {
            modal->findChild<QPlainTextEdit *>()->setPlainText(saved);
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        title->enlarge();
        QVERIFY(driver.allAnswered());
    }
    fixture.context()->saveStateIndicator->click();
    QVERIFY(!form->isUnsaved());
    const QString inStore = fixture.store()->typedValue<value_TextLine>(titleKey, false)->text;
    // Compared by hand, because QCOMPARE would print two strings of 40000 characters. On a failure
    // the two lengths say more: 32767 stored would point to the default limit of QLineEdit.
    QVERIFY2(inStore == saved,
             qPrintable(QStringLiteral("%1 of %2 characters stored").arg(inStore.size()).arg(saved.size())));
    QFile file(fixture.sample->file(personFile(amalie)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file has the title on one indented line in UTF-8. Each of its 4445 umlauts takes two
    // bytes, so the 40000 characters become 44445 bytes, and a limit counted in bytes would show
    // here.
    QVERIFY2(file.readAll().contains("title [en]:\n\t" + saved.toUtf8() + "\n"), "the file lacks the whole title");
}

// The class is declared in a source file, so the output of moc has to be included after it;
// without that line the program lacks the class's meta-object and does not link.
QUODEX_WIDGET_TEST_MAIN(TestEditForm)
#include "tst_editform.moc"
