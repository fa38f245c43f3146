// The letter text and its annotations on real letter forms: letter 2/3 of a
// copy of the sample edition opened through the main window, its text view,
// the five annotation tabs, adding, typing, moving, the punctuation cycle,
// deleting, links, painting, the write-back of the text, saving and loading
// again; and the failures an annotation change reports.
#include "annotations/categoryedit.h"
#include "annotations/commenttexts.h"
#include "annotations/contentedit.h"
#include "annotations/puncoption.h"
#include "dirfrontend_v1_0.h"
#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/savestateindicator.h"
#include "editors/textedit.h"
#include "exception.h"
#include "forms/editform.h"
#include "keyeditor.h"
#include "modaldriver.h"
#include "shell/centralwidget.h"
#include "shell/mainwindow.h"
#include "spec_v1_0.h"
#include "testenvironment.h"
#include "tree/dataitem.h"
#include "values_v1_0.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>

using spec::v1_0::anon_value::Annotation;
using spec::v1_0::anon_value::value_TextAnnotated;
using spec::v1_0::anon_value::value_TextMultiline;

namespace {

// The values are the tab positions in the letter form, so they go straight into setCurrentIndex
// and widget. The annotation type of a category tab is its distance from HistTab plus 1: PersonTab
// is 4, so its type is 4 - 2 + 1 = 3. The order must therefore match the form's tabs.
enum Tab { TranslationTab, MetadataTab, HistTab, PhilTab, PersonTab, LocationTab, ParagraphTab };
// Equals PersonTab - HistTab + 1. The same number stands before the semicolon in the links of
// person annotations, as in "3;0".
const int personCategory = 3;

// Builds a key whose field 1 is `letterId`. With languageField 0 no language is set, as for the
// content key. The metadata calls pass 3 as the field and 1 for English or 2 for German as its
// value.
QByteArray letterKeyOf(quint64 letterId, const spec::KeyDecl *decl, unsigned languageField = 0, quint64 language = 0)
{
    KeyEditor key(&spec::v1_0::metaSpec, QByteArray());
    key.setDecl(decl, false);
    key.setUInt(1, letterId);
    if (languageField)
        key.setUInt(languageField, language);
    return key.bytes();
}

// Returns the id of letter `letter` of book `book` in `store`, 0 when none.
quint64 letterIdIn(spec::v1_0::DirFrontend &store, quint64 book, quint64 letter)
{
    // The scan does not stop at a hit, so a later match would replace an earlier one; 0 is left
    // when nothing matched.
    quint64 found = 0;
    // Just the first byte is kept, so the 0 passed as id takes no part in the search and letters
    // of all books are visited.
    const QByteArray prefix = letterKeyOf(0, &spec::v1_0::keyDecl_TextLetter).left(1);
    store.forEachWithPrefix(prefix, [&](int, const QByteArray &key, const spec::Value *value) {
        const KeyEditor letterKey(&spec::v1_0::metaSpec, key);
        // The cast is unchecked: it relies on the values under this prefix being object
        // references.
        const quint64 id = static_cast<const spec::v1_0::anon_value::value_ObjectRef *>(value)->id;
        // Ids are not directory numbers. Field 1 of the key is the id of the book and the value
        // holds the id of the letter; dirNumbers turns both into the numbers used in the paths, so
        // the letter in letter/2/3 matches when they give 2 and 3.
        if (store.dirNumbers.value(letterKey.getUInt(1)) == book && store.dirNumbers.value(id) == letter)
            found = id;
    });
    return found;
}

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison with
// an expected empty or filled file fails visibly instead of mistaking it for an empty one.
QByteArray readFile(const SampleEdition &edition, const QString &relative)
{
    QFile file(edition.file(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The characters of the document that carry the anchor `href`, joined.
QString anchoredText(QTextDocument *document, const QString &href)
{
    // Text is collected block by block and nothing is put in between, so an annotation from
    // "Madame," to "Mon père" in a later paragraph comes out as "Madame,Mon père".
    QString text;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The whole link is compared, so asking for "3;1" does not also collect the words of
            // "3;10".
            if (fragment.charFormat().anchorHref() == href)
                text += fragment.text();
        }
    }
    return text;
}

// Counts text fragments, not annotations: one annotation that spans two paragraphs or changes its
// format midway counts more than once. The tests therefore just compare the result with 0.
int anchorCount(QTextDocument *document)
{
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isAnchor() ? 1 : 0;
    }
    return count;
}

// The text the index gives for a range: first word's start to last word's end.
QString wordsText(const ContentEdit *view, const CommentItem &item)
{
    // The range holds paragraph and word numbers, and the index turns them into character
    // positions. One call fetches the start of the first word, the other the end of the last;
    // nullptr marks the end that is not wanted.
    int start = 0;
    int end = 0;
    view->textIndex().wordRange(item.range.pbegin, item.range.wbegin, &start, nullptr);
    view->textIndex().wordRange(item.range.pend, item.range.wend, nullptr, &end);
    // Line ends become the paragraph separator U+2029. anchoredText puts nothing between
    // paragraphs, so a comparison with it over several lines must remove this character first.
    return view->textIndex().text().mid(start, end - start).replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
}

// "type p.w-p.w punc|en text|de text" of every record, sorted: what a letter
// holds independently of its ids.
QStringList describeLetter(SyncFrontend &store, quint64 letterId)
{
    // Two stores can be compared through this list although they gave the same annotation
    // different ids: the id is used to look up the texts but is not written out.
    auto *content = store.typedValue<value_TextAnnotated>(letterKeyOf(letterId, &spec::v1_0::keyDecl_TextContent), false);
    QStringList out;
    for (const Annotation &a : content->comments) {
        QString line = QStringLiteral("%1 %2.%3-%4.%5 %6").arg(a.type).arg(a.pbegin).arg(a.wbegin).arg(a.pend).arg(a.wend).arg(a.punc);
        // English comes first and German last. otherLanguageFormFollowsAnnotationChanges relies on
        // this when it looks for a line that ends in "|" and the German text.
        for (quint64 language : {1, 2})
            line += QLatin1Char('|') + commentText(&store, commentKey(letterKeyOf(letterId, &spec::v1_0::keyDecl_TextMetadata, 3, language), a.id));
        out << line;
    }
    // Sorting makes the order of the records irrelevant. The letter text is put in front after the
    // sort, so it stays at index 0 and callers skip it with mid(1).
    out.sort();
    out.prepend(content->text.join(QLatin1Char('\n')));
    return out;
}

// The main window on a copy of the sample edition with one letter form open.
class LetterForm
{
public:
    // Goes through the steps of a user opening an edition, and returns early when one fails. The
    // members not yet set then stay null, so a test must check isOpen before it uses them.
    explicit LetterForm(curspec::LanguageId language = curspec::LanguageId_en)
    {
        if (!edition.isValid())
            return;
        // The files are changed before the window loads them, so the test starts from an edition
        // that was like this on disk.
        if (editContent)
            editContent(edition);
        // openCentralWidget gets no path; the directory comes from this setting, which must be in
        // place before the window opens the edition.
        settings.set(QStringLiteral("presetDirectory"), edition.path());
        window = std::make_unique<MainWindow>();
        central = window->openCentralWidget();
        if (!central)
            return;
        context = central->editorContext();
        letterId = letterIdIn(*directoryStore(context), 2, 3);
        form = open(language);
        if (!form)
            return;
        view = form->findChild<ContentEdit *>();
        tabs = form->findChild<QTabWidget *>();
        content = context->frontend->typedValue<value_TextAnnotated>(
            letterKeyOf(letterId, &spec::v1_0::keyDecl_TextContent), false);
        // The language field of the key counts from 1 while LanguageId starts at 0: English gives
        // 0 + 1 = 1, German 1 + 1 = 2.
        metadataKey = letterKeyOf(letterId, &spec::v1_0::keyDecl_TextMetadata, 3, quint64(language) + 1);
    }

    // Seven is the number of values in Tab. Checking it here keeps the later setCurrentIndex and
    // widget calls within the tabs that exist.
    bool isOpen() const { return view && tabs && content && tabs->count() == 7; }
    // Opens the letter's form in `language` as a double click does (another
    // tab when `language` is not the first form's) and returns it.
    EditForm *open(curspec::LanguageId language)
    {
        // The form is reached through the tree item whose id is that of the letter. If no item
        // matches, nothing opens and the tab that was current before is what the cast below sees.
        for (QTreeWidgetItemIterator it(context->treeWidget); *it; ++it) {
            auto *data = dynamic_cast<DataItem *>(*it);
            if (data && data->id == letterId)
                central->openDataItem(*it, language);
        }
        return qobject_cast<EditForm *>(context->tabWidget->currentWidget());
    }
    // Returns null when the tab holds something other than a CategoryEdit, so the result for the
    // translation and metadata tabs is not to be used.
    CategoryEdit *show(Tab tab)
    {
        tabs->setCurrentIndex(tab);
        return qobject_cast<CategoryEdit *>(tabs->widget(tab));
    }
    // Positions are characters of the document. The text index can supply them because the view
    // shows one character for each character of the indexed text. Equal positions give an empty
    // selection, as menuWithoutSelectionAsksForOne needs.
    void select(int start, int end)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    // Selects the characters of `words`, which must occur in the text.
    void select(const QString &words)
    {
        // Takes the first occurrence: "Madame" is found in the salutation in paragraph 2, not in
        // "Agréez, Madame," of paragraph 5.
        const int start = view->textIndex().text().indexOf(words);
        select(start, start + words.size());
    }
    // The pointer leads into the container of records and may dangle once records are added,
    // removed or sorted. A test that compares before and after copies the record first and looks
    // it up again afterwards.
    const Annotation *record(quint32 id) const
    {
        for (const Annotation &a : content->comments) {
            if (a.id == id)
                return &a;
        }
        return nullptr;
    }
    // `language` is the value of the key field, 1 for English and 2 for German, not a LanguageId.
    // The lines of a text come back joined by "\n", so two lines read "Neu\nzweite".
    QString comment(quint32 id, quint64 language = 1) const
    {
        return commentText(context->frontend, commentKey(letterKeyOf(letterId, &spec::v1_0::keyDecl_TextMetadata, 3, language), id));
    }
    // Asks for the key itself and so tells a text that was not created from one that is empty,
    // which the string from comment() is not meant to show.
    bool hasComment(quint32 id, quint64 language) const
    {
        return context->frontend->contains(commentKey(letterKeyOf(letterId, &spec::v1_0::keyDecl_TextMetadata, 3, language), id));
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    // A hook that the next constructor runs on its copy of the edition. It is shared by the whole
    // test class, so a test sets it just before building its LetterForm and clears it right after;
    // otherwise later forms would be built on changed files too.
    static std::function<void(SampleEdition &)> editContent;

    // The order of these three matters at the end: members are destroyed in reverse, so the window
    // goes first, while the edition's files and the settings it uses are still there.
    SettingsSandbox settings;
    SampleEdition edition;
    std::unique_ptr<MainWindow> window;
    CentralWidget *central = nullptr;
    EditorContext *context = nullptr;
    quint64 letterId = 0;
    EditForm *form = nullptr;
    ContentEdit *view = nullptr;
    QTabWidget *tabs = nullptr;
    value_TextAnnotated *content = nullptr;
    QByteArray metadataKey;
};

// Starts out empty, which the constructor tests for and takes as no change to the files.
std::function<void(SampleEdition &)> LetterForm::editContent;

// Runs `category`'s menu on the text view's selection and chooses `action`.
// Returns true iff the menu ran and no other modal window came up.
bool chooseInMenu(CategoryEdit *category, const QString &action)
{
    // The answer is queued before the menu opens, because contextMenu comes back after the menu
    // has closed. The driver is then asked whether its answer was used and whether a window came
    // up that nobody expected.
    ModalDriver driver;
    driver.expect(ModalDriver::choose(action));
    category->contextMenu(QPoint(4, 4));
    return driver.allAnswered() && driver.unexpected.isEmpty();
}

// A store whose ids run out once `exhausted` is set.
class ExhaustedStore : public spec::v1_0::DirFrontend
{
public:
    using DirFrontend::DirFrontend;
    // Replaces the store's id source so that the failure can be switched on at a chosen moment.
    // Before that it passes through, since loading an edition needs ids itself.
    quint64 acquireId(const spec::DeclType *type) override
    {
        if (exhausted)
            throw FrontendException(QStringLiteral("cannot acquire id: id too big for datatype"));
        return DirFrontend::acquireId(type);
    }
    bool exhausted = false;
};

// The host of an editor that stands outside a central widget: its status
// messages go to a main window's status bar; it keeps no forms.
class StatusBarHost : public EditionHost
{
public:
    // Forwards status messages to the window, so a test can read the status bar without opening a
    // central widget. The pointer is not owned and the window must outlive the host.
    explicit StatusBarHost(MainWindow *window) : window(window) {}
    void showStatus(const QString &text, int milliseconds) override { window->showStatus(text, milliseconds); }
    void withdrawStatus(const QString &text) override { window->withdrawStatus(text); }
    void openDataItem(QTreeWidgetItem *, curspec::LanguageId) override {}
    void commitDataItemForms(DataItem *) override {}
    void closeDataItemForms(DataItem *) override {}
    void relabelDataItemForms(DataItem *, const QString &) override {}

private:
    MainWindow *window;
};

} // namespace

// Each test that needs a letter builds its own LetterForm, with a fresh copy of the edition, fresh
// settings and a new window, so what one test saves does not reach the next. Slots ending in _data
// supply the rows that the slot of the same name fetches. The checks go through the same menus,
// keys and clicks a user has, and then look at the records, the painted text and, where it
// matters, the saved files.
class TestAnnotationEditor : public QObject
{
    Q_OBJECT

private slots:
    void opensTextAndCategories_data();
    void opensTextAndCategories();
    void paintsTheCurrentCategoryOnly();
    void carriageReturnsKeepPaintedWords_data();
    void carriageReturnsKeepPaintedWords();
    void addsAnnotationFromSelection();
    void addsFirstAnnotationOfEmptyCategory();
    void typingStoresCommentInFormLanguage();
    void carriageReturnsSurviveCommentEdits_data();
    void carriageReturnsSurviveCommentEdits();
    void commentTextsOfBothLanguages_data();
    void commentTextsOfBothLanguages();
    void changesRangeKeepingEverythingElse();
    void punctuationCycle();
    void deletesAndFreesItems();
    void otherLanguageFormFollowsAnnotationChanges_data();
    void otherLanguageFormFollowsAnnotationChanges();
    void linksMoveTheSlider();
    void linksWithTwoDigitsAndAcrossParagraphs();
    void rightClickMenuFollowsTheTab_data();
    void rightClickMenuFollowsTheTab();
    void menuWithoutSelectionAsksForOne();
    void selectionEndsInWhiteSpace_data();
    void selectionEndsInWhiteSpace();
    void focusOutKeepsSelectionOnlyForPopupsAndWindows_data();
    void focusOutKeepsSelectionOnlyForPopupsAndWindows();
    void writeBackKeepsWordNumbering();
    void editorFollowsItsAnnotationAfterSaveResorts();
    void savingAndLoadingGivesSameRecordsAndTexts();
    void failedAddIsShownInStatusBar();
};

// The rows cover the five annotation tabs. `oneLine` tells the kind of editor: a line edit for
// persons, locations and paragraphs, a multi-line text edit for the two kinds of comment.
void TestAnnotationEditor::opensTextAndCategories_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("historical") << int(HistTab) << "Historical Comment" << false;
    QTest::newRow("philological") << int(PhilTab) << "Philological Comment" << false;
    QTest::newRow("person") << int(PersonTab) << "Person" << true;
    QTest::newRow("location") << int(LocationTab) << "Location" << true;
    QTest::newRow("paragraph") << int(ParagraphTab) << "Paragraph" << true;
}

// Checks the state right after opening: title, text, editor kind, number of annotations, visible
// tools and the text of the first annotation. It ends by making sure that merely showing a tab
// does not count as a change.
void TestAnnotationEditor::opensTextAndCategories()
{
    QFETCH(int, tab);
    QFETCH(QString, title);
    QFETCH(bool, oneLine);
    LetterForm letter;
    QVERIFY2(letter.isOpen(), "the letter form did not open with its text and seven tabs");
    QCOMPARE(letter.tabs->tabText(tab), title);
    QCOMPARE(letter.view->toPlainText(), letter.content->text.join('\n'));
    QVERIFY(letter.view->isReadOnly());

    CategoryEdit *category = letter.show(Tab(tab));
    QVERIFY(category);
    QCOMPARE(bool(qobject_cast<QLineEdit *>(category->commentEditor())), oneLine);
    int records = 0;
    // Counts the records whose type belongs to the tab, e.g. 6 - 2 + 1 = 5 for ParagraphTab, and
    // compares with what the category lists.
    for (const Annotation &a : letter.content->comments)
        records += a.type == tab - HistTab + 1 ? 1 : 0;
    QCOMPARE(category->annotations().count(), records);
    QVERIFY2(records > 0, "the sample letter lacks annotations of this type");
    // isVisibleTo is used since the window is not shown here and isVisible would be false for its
    // children. The slider is wanted from two annotations on; with one there is nothing to choose.
    QCOMPARE(category->findChild<QSlider *>()->isVisibleTo(category), records >= 2);
    QVERIFY2(category->findChild<QCheckBox *>()->isVisibleTo(category), "the punctuation box is hidden");
    QVERIFY2(category->findChild<QPushButton *>()->isVisibleTo(category), "the delete button is hidden");
    QCOMPARE(category->current(), 0);
    QVERIFY2(category->commentEditor()->isEnabled(), "the current annotation's editor is disabled");
    const QString shown = oneLine ? qobject_cast<QLineEdit *>(category->commentEditor())->text()
                                  : qobject_cast<QPlainTextEdit *>(category->commentEditor())->toPlainText();
    // The form was opened in English, so the default language 1 of comment() is the one the editor
    // shows.
    QCOMPARE(shown, letter.comment(category->annotations().at(0).id));
    QVERIFY2(!letter.form->isUnsaved(), "showing annotations marked the form unsaved");
}

void TestAnnotationEditor::paintsTheCurrentCategoryOnly()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    QTextDocument *document = letter.view->document();
    const QVector<CommentItem> &items = persons->annotations().items();
    // The number after the semicolon is the position in the category's own list, not the id of the
    // record. Each link must cover exactly the words its item's range names.
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(anchoredText(document, QStringLiteral("3;%1").arg(i)), wordsText(letter.view, items.at(i)));
    }
    QCOMPARE(anchorCount(document) > 0, true);

    // The current annotation is bold and red over the italic comment format.
    const int start = letter.view->textIndex().text().indexOf(wordsText(letter.view, items.at(0)));
    QTextCursor cursor(document);
    // One past the start, because QTextCursor::charFormat gives the format of the character before
    // the cursor. At the start itself it would describe the character in front of the annotation.
    cursor.setPosition(start + 1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(cursor.charFormat().fontItalic());
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));

    letter.show(HistTab);
    // Leaving the person tab must take its links away, even though the other category paints its
    // own.
    QCOMPARE(anchoredText(document, "3;0"), QString());
    letter.show(MetadataTab);
    QCOMPARE(anchorCount(document), 0);
    // Painting changes formats; the characters must be the same as before.
    QCOMPARE(letter.view->toPlainText(), letter.view->textIndex().text());
}

// Each row replaces one piece of the content file. The three cases put the carriage return at a
// line's end, between two words in place of the blank, and alone on an added line, which moves
// "Mon" one line down.
void TestAnnotationEditor::carriageReturnsKeepPaintedWords_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // The file's "\r\r\n" is a line ending in "\r".
    QTest::newRow("at a line end") << QByteArray("Madame,\n") << QByteArray("Madame,\r\r\n");
    QTest::newRow("inside a line") << QByteArray("Mon p") << QByteArray("Mon\rp");
    QTest::newRow("a line of its own") << QByteArray("\nMon") << QByteArray("\n\r\r\nMon");
}

// A carriage return is a character of the text the annotations count words
// in; the view shows it as one character too, so every annotation is painted
// over exactly its words.
void TestAnnotationEditor::carriageReturnsKeepPaintedWords()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    LetterForm::editContent = [&](SampleEdition &edition) {
        QByteArray bytes = readFile(edition, QStringLiteral("letter/2/3/content"));
        edition.write(QStringLiteral("letter/2/3/content"), bytes.replace(from, to));
    };
    LetterForm letter;
    // Cleared before the first check, because a failing QVERIFY leaves the function at once, and
    // the hook refers to `from` and `to`, which end with it.
    LetterForm::editContent = nullptr;
    QVERIFY(letter.isOpen());
    // Guards the test itself: if `from` did not occur in the file, the replacement changed nothing
    // and the rest would pass without a carriage return.
    QVERIFY2(letter.view->textIndex().text().contains(QLatin1Char('\r')), "the sample's letter 2/3 is not as this test expects");
    // Sizes are compared, not texts, because the view shows the symbol U+240D where the text has
    // "\r". The expected words below get the same replacement. Equal sizes keep positions in the
    // index valid in the document.
    QCOMPARE(letter.view->toPlainText().size(), letter.view->textIndex().text().size());

    CategoryEdit *persons = letter.show(PersonTab);
    const QVector<CommentItem> &items = persons->annotations().items();
    QVERIFY(items.size() >= 3);
    for (int i = 0; i < items.size(); ++i) {
        const QString painted = anchoredText(letter.view->document(), QStringLiteral("3;%1").arg(i));
        // A line end is no character of a text block, and so carries no anchor.
        const QString words =
            wordsText(letter.view, items.at(i)).remove(QChar::ParagraphSeparator).replace(QLatin1Char('\r'), QChar(0x240D));
        QVERIFY2(painted == words, qPrintable(QStringLiteral("annotation %1 painted over \"%2\" instead of \"%3\"")
                                                  .arg(i).arg(painted, words)));
    }
}

// Follows one new annotation through everything it touches: the record, the category's list, the
// box, the editor, the painting and the unsaved marks of form and edition.
void TestAnnotationEditor::addsAnnotationFromSelection()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    const int before = letter.content->comments.size();
    QSignalSpy edited(persons, &CategoryEdit::edited);
    letter.select(QStringLiteral("septembre 1839"));
    QVERIFY2(chooseInMenu(persons, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");

    QCOMPARE(letter.content->comments.size(), before + 1);
    // A new record is appended to the letter's records, so it is the last one whatever its place
    // in the text. It is copied here since later steps may move it.
    const Annotation added = letter.content->comments.last();
    // Written as paragraph.word for both ends: "septembre" is word 4 and "1839" word 5 of the
    // first line, which gives "1.4-1.5".
    QCOMPARE(QStringLiteral("%1.%2-%3.%4").arg(added.pbegin).arg(added.wbegin).arg(added.pend).arg(added.wend),
             QStringLiteral("1.4-1.5"));
    QCOMPARE(int(added.type), personCategory);
    QCOMPARE(int(added.punc), 0);
    QVERIFY2(added.id != 0 && letter.content->comments.count() == before + 1, "no fresh id");
    for (int i = 0; i < before; ++i)
        QVERIFY2(letter.content->comments.at(i).id != added.id, "the new annotation reuses an id");
    // Adding makes a record and no text. The text comes into being when the user types, see
    // typingStoresCommentInFormLanguage.
    QVERIFY2(!letter.hasComment(added.id, 1) && !letter.hasComment(added.id, 2), "adding created a comment text");

    // The category orders its items by range, so the new one need not be last there. Its index is
    // read from the category and tied to the record through the id.
    const int current = persons->current();
    QCOMPARE(persons->annotations().at(current).id, added.id);
    // The new record's punc of 0 is the unset option, which the box shows as partially checked.
    QCOMPARE(persons->findChild<QCheckBox *>()->checkState(), Qt::PartiallyChecked);
    QCOMPARE(qobject_cast<QLineEdit *>(persons->commentEditor())->text(), QString());
    QCOMPARE(anchoredText(letter.view->document(), QStringLiteral("3;%1").arg(current)), QStringLiteral("septembre 1839"));
    QVERIFY(edited.count() > 0);
    QVERIFY2(letter.form->isUnsaved(), "adding did not mark the form unsaved");
    QVERIFY(!letter.context->saveStateIndicator->isSaved());
}

// Covers the step from no annotation to one, where index, editor, slider and buttons have to leave
// their empty state together.
void TestAnnotationEditor::addsFirstAnnotationOfEmptyCategory()
{
    LetterForm::editContent = [](SampleEdition &edition) {
        // An empty file gives a letter without person annotations, while the other categories keep
        // theirs.
        edition.write(QStringLiteral("letter/2/3/person-ref"), QByteArray());
    };
    LetterForm letter;
    LetterForm::editContent = nullptr;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    auto *slider = persons->findChild<QSlider *>();
    QCOMPARE(persons->annotations().count(), 0);
    // With no annotation the current index is -1, so nothing may use it to look up an item before
    // one has been added.
    QCOMPARE(persons->current(), -1);
    QVERIFY2(!persons->commentEditor()->isEnabled(), "the editor is enabled without an annotation");
    QCOMPARE(anchorCount(letter.view->document()), 0);
    QVERIFY(!slider->isVisibleTo(persons));

    letter.select(QStringLiteral("Madame"));
    QVERIFY2(chooseInMenu(persons, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");
    QCOMPARE(persons->annotations().count(), 1);
    // The slider's positions are list indexes, so a single annotation means the range 0 to 0.
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 0);
    QCOMPARE(persons->current(), 0);
    QVERIFY2(persons->commentEditor()->isEnabled(), "the new annotation's editor is disabled");
    QVERIFY2(!slider->isVisibleTo(persons), "the slider shows for a single annotation");
    QVERIFY2(persons->findChild<QPushButton *>()->isVisibleTo(persons)
                 && persons->findChild<QCheckBox *>()->isVisibleTo(persons),
             "the single annotation cannot be deleted or given its punctuation");
    // The selection was "Madame", but annotations cover whole words, and the comma belongs to the
    // word.
    QCOMPARE(anchoredText(letter.view->document(), "3;0"), QStringLiteral("Madame,"));
}

// Types into a German form and checks that the text lands under language 2 and that no English
// text appears beside it.
void TestAnnotationEditor::typingStoresCommentInFormLanguage()
{
    LetterForm letter(curspec::LanguageId_de);
    QVERIFY(letter.isOpen());
    CategoryEdit *hist = letter.show(HistTab);
    letter.select(QStringLiteral("Madame"));
    QVERIFY2(chooseInMenu(hist, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");
    // Keys of comment texts are built from the id, so the id is fetched as soon as the annotation
    // exists.
    const quint32 id = hist->annotations().at(hist->current()).id;
    auto *editor = qobject_cast<QPlainTextEdit *>(hist->commentEditor());
    QVERIFY(editor);
    editor->setFocus();
    // The blanks around the word check the trimming: " Anrede " is stored as "Anrede", and the
    // return key starts a second entry in the list of lines.
    QTest::keyClicks(editor, QStringLiteral(" Anrede "));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("zweite"));
    QVERIFY2(letter.hasComment(id, 2), "typing created no German comment text");
    QVERIFY2(!letter.hasComment(id, 1), "typing in the German form created an English comment text");
    QCOMPARE(letter.context->frontend->typedValue<value_TextMultiline>(
                 commentKey(letter.metadataKey, id), false)->text,
             (QStringList{"Anrede", "zweite"}));
    QVERIFY(letter.form->isUnsaved());

    // A reference editor stores its one line the same way.
    CategoryEdit *persons = letter.show(PersonTab);
    auto *line = qobject_cast<QLineEdit *>(persons->commentEditor());
    const quint32 personId = persons->annotations().at(0).id;
    line->setFocus();
    // Selecting the old text first makes the typing replace it instead of adding to it.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Frau von R."));
    QCOMPARE(letter.comment(personId, 2), QStringLiteral("Frau von R."));
}

// `stored` is what the store holds before the test types an "x" in front; `written` is what the
// saved file must contain afterwards, including that "x". The person row has both kinds of
// carriage return in its one line: "a\rb\r" ends up as "xa\rb\r\r\n".
void TestAnnotationEditor::carriageReturnsSurviveCommentEdits_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QByteArray>("written");   // the English group in the saved file
    // A line's last "\r" is written as "\r\r\n", one inside a line as it is.
    QTest::newRow("historical comment") << int(HistTab) << QStringList{"first", "a\rb", "c\r"}
                                        << QByteArray("\t[en]\n\t\txfirst\n\t\ta\rb\n\t\tc\r\r\n");
    QTest::newRow("person") << int(PersonTab) << QStringList{"a\rb\r"} << QByteArray("\t[en]\n\t\txa\rb\r\r\n");
}

// A comment text's carriage returns, inside a line and at its end, show as
// one character each and come back as carriage returns when the user types
// elsewhere in the text, in the store and in the saved file.
void TestAnnotationEditor::carriageReturnsSurviveCommentEdits()
{
    QFETCH(int, tab);
    QFETCH(QStringList, stored);
    QFETCH(QByteArray, written);
    LetterForm letter;
    QVERIFY(letter.isOpen());
    // Fetched without show(), because the tab must not be shown yet: the text is put into the
    // store first and the editor has to pick it up when the tab opens.
    auto *category = qobject_cast<CategoryEdit *>(letter.tabs->widget(tab));
    const quint32 id = category->annotations().at(0).id;
    const QByteArray key = commentKey(letter.metadataKey, id);
    letter.context->frontend->typedValue<value_TextMultiline>(key, true)->text = stored;
    letter.show(Tab(tab));
    QCOMPARE(category->current(), 0);

    QWidget *editor = category->commentEditor();
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor)) {
        // A stored line must be one block. With the three lines of the comment row, a "\r" taken
        // as a line end would give more than three.
        QVERIFY2(text->document()->blockCount() == stored.size(), "the editor breaks a line at a carriage return");
        text->moveCursor(QTextCursor::Start);
    } else {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY2(!line->text().contains(QLatin1Char('\r')), "the line editor holds a carriage return it shows as a blank");
        // Both branches put the cursor at the very beginning, so the "x" lands before the first
        // character and stays clear of the carriage returns.
        line->home(false);
    }
    QTest::keyClicks(editor, QStringLiteral("x"));
    // Apart from the "x" in the first line, the stored lines must come back unchanged, carriage
    // returns included.
    QStringList expected = stored;
    expected.first().prepend(QLatin1Char('x'));
    QCOMPARE(letter.context->frontend->typedValue<value_TextMultiline>(key, false)->text, expected);

    letter.form->commitChanges();
    QVERIFY2(!letter.form->isUnsaved(), "saving failed");
    const QString file = tab == HistTab ? QStringLiteral("letter/2/3/hist-comment") : QStringLiteral("letter/2/3/person-ref");
    const QByteArray bytes = readFile(letter.edition, file);
    QVERIFY2(bytes.contains(written), qPrintable("the saved file lacks the edited text:\n" + QString::fromUtf8(bytes)));
}

void TestAnnotationEditor::commentTextsOfBothLanguages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("shown");   // the start of the sample's text in that language
    QTest::newRow("en") << int(curspec::LanguageId_en) << QString::fromUtf8("The monks of the Brotherhood of Hagia Elpis.\n");
    QTest::newRow("de") << int(curspec::LanguageId_de) << QString::fromUtf8("Die Mönche der Bruderschaft der Hagia Elpis.\n");
}

// A form shows and edits an annotation's comment text in its own language;
// saving writes that language's group of the annotation and keeps the
// other's.
void TestAnnotationEditor::commentTextsOfBothLanguages()
{
    QFETCH(int, language);
    QFETCH(QString, shown);
    // The headers of the two groups as the annotation files write them; the rest of the test
    // compares the files group by group.
    const QByteArray own = language == curspec::LanguageId_en ? "\t[en]\n" : "\t[de]\n";
    const QByteArray other = language == curspec::LanguageId_en ? "\t[de]\n" : "\t[en]\n";
    // The group of `header` in an annotation file: up to the next group or annotation.
    const auto group = [](const QByteArray &bytes, const QByteArray &header) {
        // The lines of a text start with two tabs. From the header on, the loop takes line after
        // line while this holds, so for "\t[en]\n\t\tNeu\n\t\tzweite\n\t[de]\n" it stops in front
        // of "\t[de]". It counts on a newline at the end of each line.
        const int start = bytes.indexOf(header);
        if (start < 0)
            return QByteArray("(no group)");
        int end = start + header.size();
        while (end < bytes.size() && bytes.mid(end, 2) == "\t\t")
            end = bytes.indexOf('\n', end) + 1;
        return bytes.mid(start, end - start);
    };
    LetterForm letter{curspec::LanguageId(language)};
    QVERIFY(letter.isOpen());
    const QString file = QStringLiteral("letter/2/3/hist-comment");
    const QByteArray before = readFile(letter.edition, file);
    CategoryEdit *hist = letter.show(HistTab);
    // group() finds the first group with a given header, so the comparison below is sound as long
    // as the file holds a single annotation.
    QCOMPARE(hist->annotations().count(), 1);
    const quint32 id = hist->annotations().at(0).id;
    // The value of the language field in the key, so 2 (German) belongs to the English row and 1
    // to the German one.
    const quint64 otherField = language == curspec::LanguageId_en ? 2 : 1;
    const QString otherText = letter.comment(id, otherField);
    auto *editor = qobject_cast<QPlainTextEdit *>(hist->commentEditor());
    QVERIFY2(editor->toPlainText().startsWith(shown), qPrintable("the editor shows " + editor->toPlainText()));

    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Neu"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("zweite"));
    QCOMPARE(letter.comment(id, quint64(language) + 1), QStringLiteral("Neu\nzweite"));
    QCOMPARE(letter.comment(id, otherField), otherText);
    letter.form->commitChanges();
    QVERIFY2(!letter.form->isUnsaved(), "saving failed");

    const QByteArray after = readFile(letter.edition, file);
    QCOMPARE(group(after, own), own + "\t\tNeu\n\t\tzweite\n");
    // The group of the other language must be the same byte for byte, although the whole
    // annotation was written again.
    QCOMPARE(group(after, other), group(before, other));
    // If the group were missing, both sides would be the ten characters "(no group)" and compare
    // equal. Asking for more than 40 shows that real text was compared.
    QVERIFY2(group(before, other).size() > 40, "the sample's annotation lacks the other language's text");
}

// Moves the second person annotation to the front of the letter. Its id, type, punctuation and
// text must stay, and the tab must go on showing it at its new place.
void TestAnnotationEditor::changesRangeKeepingEverythingElse()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    persons->findChild<QSlider *>()->setValue(1);
    // Item and record are copied, because the change reorders the list and rewrites the record
    // they come from.
    const CommentItem moving = persons->annotations().at(1);
    const Annotation before = *letter.record(moving.id);
    const QString text = letter.comment(moving.id);
    QVERIFY(!text.isEmpty());

    // This is the first word of the letter, 1.1. The moved annotation thus comes before the
    // others, and its index changes from 1 to 0, which the slider must follow.
    letter.select(QStringLiteral("Leucopyrgos"));
    QVERIFY2(chooseInMenu(persons, QStringLiteral("Change Annotation")), "the annotation menu did not run as expected");

    const Annotation *after = letter.record(moving.id);
    QVERIFY(after);
    QCOMPARE(QStringLiteral("%1.%2-%3.%4").arg(after->pbegin).arg(after->wbegin).arg(after->pend).arg(after->wend),
             QStringLiteral("1.1-1.1"));
    QVERIFY2(after->punc == before.punc && after->type == before.type, "the change touched more than the range");
    // The text is found through the id, so it stays with the annotation although the range is
    // different.
    QCOMPARE(letter.comment(moving.id), text);
    QCOMPARE(persons->annotations().at(persons->current()).id, moving.id);
    QCOMPARE(persons->current(), 0);
    QCOMPARE(persons->findChild<QSlider *>()->value(), 0);
    QCOMPARE(qobject_cast<QLineEdit *>(persons->commentEditor())->text(), text);
    QVERIFY(letter.form->isUnsaved());
}

// Clicks cycle the box from unchecked through partially checked to checked;
// each state reaches the annotation's header in the saved file, and only it.
void TestAnnotationEditor::punctuationCycle()
{
    // The sample's first person annotation is used since its header is also the start of the file,
    // which allows the whole file to be compared after each save.
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    auto *box = persons->findChild<QCheckBox *>();
    const QString file = QStringLiteral("letter/2/3/person-ref");
    const QByteArray original = readFile(letter.edition, file);
    const QByteArray header = "@p2w1|.:\n";
    // The later comparison replaces the first nine bytes of the file, the size of this header, so
    // the file must really begin with it.
    QVERIFY2(original.startsWith(header), "the sample's first person annotation has another header");
    QCOMPARE(box->checkState(), Qt::Unchecked);

    // Links the state of the box to the header: partially checked writes no bar, checked writes
    // "|", unchecked writes "|.". The third click leads back to the header the file had at first.
    const struct
    {
        Qt::CheckState state;
        QByteArray header;
    } steps[] = {{Qt::PartiallyChecked, "@p2w1:\n"}, {Qt::Checked, "@p2w1|:\n"}, {Qt::Unchecked, "@p2w1|.:\n"}};
    for (const auto &step : steps) {
        // The click goes near the left edge, where the check mark is; the middle of a wide box can
        // lie outside its mark and label.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(box->checkState(), step.state);
        QVERIFY2(letter.form->isUnsaved(), "the click did not mark the form unsaved");
        letter.form->commitChanges();
        QVERIFY2(!letter.form->isUnsaved(), "saving failed");
        // The copy keeps `original` unchanged, so each step is compared with the first state of
        // the file and not with the result of the step before.
        QCOMPARE(readFile(letter.edition, file), QByteArray(original).replace(0, header.size(), step.header));
    }
    // Showing another annotation shows its own option: the second is unset.
    persons->findChild<QSlider *>()->setValue(1);
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
}

// Deletes the three person annotations one after the other, and checks which one is shown next,
// when slider and tool row vanish, and what reaches the file.
void TestAnnotationEditor::deletesAndFreesItems()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    QCOMPARE(persons->annotations().count(), 3);
    auto *slider = persons->findChild<QSlider *>();
    auto *button = persons->findChild<QPushButton *>();
    // Id and text are noted before the click, since the item is gone from the list afterwards.
    const quint32 last = persons->annotations().at(2).id;
    const QString lastText = letter.comment(last);
    slider->setValue(2);
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY2(!letter.record(last), "the deleted annotation's record stays");
    QCOMPARE(persons->annotations().count(), 2);
    // Deleting takes the record out and leaves the text in the store, where it can still be read
    // under its id.
    QCOMPARE(letter.comment(last), lastText);
    // The slider clamps before it steps back: the first annotation shows.
    QCOMPARE(persons->current(), 0);
    QCOMPARE(qobject_cast<QLineEdit *>(persons->commentEditor())->text(),
             letter.comment(persons->annotations().at(0).id));
    // Two annotations remain, with the links "3;0" and "3;1"; a "3;2" would be paint left over
    // from the deleted one.
    QCOMPARE(anchoredText(letter.view->document(), "3;2"), QString());
    QVERIFY(letter.form->isUnsaved());

    // The first annotation is current, so the next click deletes index 0 and the one at index 1
    // moves up to take its place.
    const quint32 remaining = persons->annotations().at(1).id;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(persons->annotations().count(), 1);
    QCOMPARE(persons->annotations().at(0).id, remaining);
    QVERIFY2(!slider->isVisibleTo(persons), "the slider shows for a single annotation");
    QVERIFY2(button->isVisibleTo(persons) && persons->findChild<QCheckBox *>()->isVisibleTo(persons),
             "the last annotation cannot be deleted or given its punctuation");
    QCOMPARE(qobject_cast<QLineEdit *>(persons->commentEditor())->text(), letter.comment(remaining));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(persons->annotations().count(), 0);
    QVERIFY2(!letter.record(remaining), "the last annotation's record stays");
    // Without annotations the category is back in the state that
    // addsFirstAnnotationOfEmptyCategory starts from: index -1, editor disabled, tools hidden,
    // nothing painted.
    QCOMPARE(persons->current(), -1);
    QVERIFY2(!persons->commentEditor()->isEnabled(), "the editor is enabled without an annotation");
    QVERIFY2(!slider->isVisibleTo(persons) && !button->isVisibleTo(persons)
                 && !persons->findChild<QCheckBox *>()->isVisibleTo(persons),
             "the tool row shows without an annotation");
    QCOMPARE(anchorCount(letter.view->document()), 0);

    // The emptied category reaches its file on save, and stays empty.
    letter.form->commitChanges();
    QVERIFY2(!letter.form->isUnsaved(), "saving failed");
    QFile file(letter.edition.file(QStringLiteral("letter/2/3/person-ref")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray());
    // A second store reads the saved folder from scratch. This shows that the texts left in the
    // first store did not bring a record back through the files.
    spec::v1_0::DirFrontend reloaded{QDir(letter.edition.path())};
    reloaded.load();
    for (const QString &line : describeLetter(reloaded, letterIdIn(reloaded, 2, 3)).mid(1))
        QVERIFY2(!line.startsWith(QStringLiteral("3 ")), qPrintable("a person annotation came back: " + line));
}

// In the first row index 2 of three disappears, and the German form falls back to min(2, 1) = 1.
// In the second its annotation moves from 2 to 1, in the third from 1 to 2, and in the last from 1
// to 0. The -1 of the "add" row stands for no annotation.
void TestAnnotationEditor::otherLanguageFormFollowsAnnotationChanges_data()
{
    QTest::addColumn<QString>("change");       // what the English form does: delete, add or move
    QTest::addColumn<int>("index");            // the English annotation it deletes or moves
    QTest::addColumn<int>("germanCurrent");    // the German form's current annotation before
    QTest::addColumn<bool>("currentStays");    // whether that annotation is still there afterwards
    // The sample letter has three person annotations, none before "Leucopyrgos".
    QTest::newRow("deletes the German form's current annotation") << "delete" << 2 << 2 << false;
    QTest::newRow("deletes another annotation") << "delete" << 0 << 2 << true;
    QTest::newRow("adds an annotation before it") << "add" << -1 << 1 << true;
    QTest::newRow("moves it before the others") << "move" << 1 << 1 << true;
}

// A letter open in English and German: once the German form is current
// again it shows, paints and edits exactly the annotations the English form
// left; text typed there reaches the file under the annotation it was typed
// for, and text typed before for an annotation that stays is kept as typed.
void TestAnnotationEditor::otherLanguageFormFollowsAnnotationChanges()
{
    QFETCH(QString, change);
    QFETCH(int, index);
    QFETCH(int, germanCurrent);
    QFETCH(bool, currentStays);
    LetterForm letter;
    QVERIFY(letter.isOpen());
    // Opened from the same window, so both forms work on the same store and the same records, and
    // differ in the language of the texts they edit.
    EditForm *german = letter.open(curspec::LanguageId_de);
    QVERIFY2(german && german != letter.form, "the German form did not open in a tab of its own");
    auto *germanTabs = german->findChild<QTabWidget *>();
    auto *germanView = german->findChild<ContentEdit *>();
    germanTabs->setCurrentIndex(PersonTab);
    auto *germanPersons = qobject_cast<CategoryEdit *>(germanTabs->widget(PersonTab));
    germanPersons->findChild<QSlider *>()->setValue(germanCurrent);
    // The id is remembered since the index of the annotation can change while the English form
    // works.
    const quint32 currentBefore = germanPersons->annotations().at(germanCurrent).id;
    auto *germanLine = qobject_cast<QLineEdit *>(germanPersons->commentEditor());
    germanLine->end(false);
    // The blank typed last is in the editor only, not in the store.
    QTest::keyClicks(germanLine, QStringLiteral(" vorher "));
    // Keeps the text with its final blank, which the store lacks. If the German form reloaded its
    // editor from the store, the blank would be lost and the comparison below would notice.
    const QString typedBefore = germanLine->text();

    letter.context->tabWidget->setCurrentWidget(letter.form);
    CategoryEdit *persons = letter.show(PersonTab);
    // The "add" row has index -1, which is no slider position; it uses 0 here, and the index plays
    // no part in adding.
    persons->findChild<QSlider *>()->setValue(std::max(index, 0));
    if (change == QLatin1String("delete")) {
        QTest::mouseClick(persons->findChild<QPushButton *>(), Qt::LeftButton);
    } else {
        letter.select(QStringLiteral("Leucopyrgos"));
        const QString action = change == QLatin1String("add") ? QStringLiteral("Add Annotation")
                                                              : QStringLiteral("Change Annotation");
        QVERIFY2(chooseInMenu(persons, action), "the annotation menu did not run as expected");
    }
    // Making the German tab current again is the moment at which it must catch up, so its state is
    // read after this line.
    letter.context->tabWidget->setCurrentWidget(german);

    const QVector<CommentItem> &items = germanPersons->annotations().items();
    QStringList english;
    QStringList shown;
    for (int i = 0; i < persons->annotations().count(); ++i)
        english << QString::number(persons->annotations().at(i).id);
    for (int i = 0; i < items.size(); ++i) {
        shown << QString::number(items.at(i).id);
        QCOMPARE(anchoredText(germanView->document(), QStringLiteral("3;%1").arg(i)), wordsText(germanView, items.at(i)));
    }
    QCOMPARE(shown, english);
    // The index after the last item must have no words, or paint of an annotation that no longer
    // exists would remain.
    QCOMPARE(anchoredText(germanView->document(), QStringLiteral("3;%1").arg(items.size())), QString());
    const int current = germanPersons->current();
    QVERIFY2(current >= 0 && germanLine->isEnabled(), "the German form has no current annotation");
    const quint32 currentAfter = items.at(current).id;
    if (currentStays) {
        QCOMPARE(currentAfter, currentBefore);
        QCOMPARE(germanLine->text(), typedBefore);
    } else {
        // The index is kept if it still exists, otherwise the new last one is taken. The editor
        // must then show that annotation's stored text and not what was typed for the deleted one.
        QCOMPARE(current, std::min(germanCurrent, items.size() - 1));
        QCOMPARE(germanLine->text(), letter.comment(currentAfter, 2));
    }
    int start = 0;
    germanView->textIndex().wordRange(items.at(current).range.pbegin, items.at(current).range.wbegin, &start, nullptr);
    QTextCursor cursor(germanView->document());
    // The cursor stands after the first character of the annotation, because charFormat looks at
    // the character before it.
    cursor.setPosition(start + 1);
    QVERIFY2(cursor.charFormat().fontWeight() == QFont::Bold, "the current annotation is not painted as current");

    germanLine->end(false);
    QTest::keyClicks(germanLine, QStringLiteral("danach"));
    // The stored text has no blanks at its ends and single ones inside, so what the editor shows
    // is brought to that form before comparing.
    const QString typed = germanLine->text().simplified();
    QCOMPARE(letter.comment(currentAfter, 2), typed);
    // The German tab is the current one, so this saves through the form whose text was just typed.
    letter.central->saveCurrentTab();
    QVERIFY2(!german->isUnsaved(), "saving failed");

    spec::v1_0::DirFrontend reloaded{QDir(letter.edition.path())};
    reloaded.load();
    const AnnotationRange &range = items.at(current).range;
    // The reloaded store may give other ids, so the annotation is recognised by type and range.
    // The blank at the end matters: without it "3 2.1-2.1" would also match a range that ends at
    // 2.10.
    const QString head = QStringLiteral("3 %1.%2-%3.%4 ").arg(range.pbegin).arg(range.wbegin).arg(range.pend).arg(range.wend);
    const QStringList saved = describeLetter(reloaded, letterIdIn(reloaded, 2, 3));
    const bool found = std::any_of(saved.begin(), saved.end(), [&](const QString &line) {
        return line.startsWith(head) && line.endsWith(QLatin1Char('|') + typed);
    });
    QVERIFY2(found, qPrintable("the typed text is not in the files: " + saved.join(QStringLiteral("; "))));
}

// Checks that clicking painted words selects their annotation. The first half uses a real click,
// the second sends links directly to try ones that do not belong to the tab.
void TestAnnotationEditor::linksMoveTheSlider()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    // The click needs real positions, so the window has to be shown and laid out at a known size
    // first.
    letter.window->resize(1000, 800);
    letter.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(letter.window.get()));
    CategoryEdit *persons = letter.show(PersonTab);
    const QString text = letter.view->toPlainText();

    // A click inside the last annotation's words.
    const QString words = wordsText(letter.view, persons->annotations().at(2));
    QTextCursor cursor(letter.view->document());
    cursor.setPosition(text.indexOf(words) + 1);
    letter.view->ensureCursorVisible();
    const QRect rect = letter.view->cursorRect(cursor);
    QSignalSpy clicked(letter.view, SIGNAL(anchorClicked(QUrl)));
    // cursorRect is in coordinates of the viewport, which is also the widget that takes the
    // clicks. Two pixels to the right the click falls inside the second character and not on the
    // border between two.
    QTest::mouseClick(letter.view->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(2, 0));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(persons->current(), 2);
    // The link must move the slider and nothing else; if the view followed it as an address, its
    // text would change.
    QCOMPARE(letter.view->toPlainText(), text);

    // Links of other categories, and malformed ones, are not this tab's.
    emit letter.view->anchorClicked(QUrl(QStringLiteral("1;0")));
    emit letter.view->anchorClicked(QUrl(QStringLiteral("3")));
    QCOMPARE(persons->current(), 2);
    emit letter.view->anchorClicked(QUrl(QStringLiteral("3;1")));
    QCOMPARE(persons->current(), 1);
    QVERIFY2(!letter.form->isUnsaved(), "following links marked the form unsaved");
}

void TestAnnotationEditor::rightClickMenuFollowsTheTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("added");   // the entries after the text's own
    // An entry is its text, a colon and 1 if it is enabled or 0 if not. The separator has no text
    // and so reads ":1".
    const QStringList annotationEntries{":1", "Add Annotation:1", "Change Annotation:1"};
    QTest::newRow("translation") << int(TranslationTab) << QStringList();
    QTest::newRow("metadata") << int(MetadataTab) << QStringList();
    QTest::newRow("historical comment") << int(HistTab) << annotationEntries;
    QTest::newRow("person") << int(PersonTab) << annotationEntries;
    QTest::newRow("paragraph") << int(ParagraphTab) << annotationEntries;
}

// A right click in the letter text shows the text's own menu; a category
// tab adds a separator, "Add Annotation" and "Change Annotation" to it.
// Dismissing the menu changes nothing.
void TestAnnotationEditor::rightClickMenuFollowsTheTab()
{
    QFETCH(int, tab);
    QFETCH(QStringList, added);
    LetterForm letter;
    QVERIFY(letter.isOpen());
    letter.show(Tab(tab));
    letter.select(QStringLiteral("Madame"));
    const QPoint point(4, 4);
    QStringList expected;
    {
        // Builds the text's own menu for the same point to learn its entries, so the test does not
        // depend on their wording in the Qt in use. The caller owns this menu, hence the
        // unique_ptr.
        const std::unique_ptr<QMenu> standard(letter.view->createStandardContextMenu(point));
        for (QAction *action : standard->actions())
            expected << action->text() + (action->isEnabled() ? QStringLiteral(":1") : QStringLiteral(":0"));
    }
    QVERIFY2(!expected.isEmpty() && expected.first().startsWith(QStringLiteral("&Copy")), qPrintable(expected.join(", ")));
    expected << added;
    const int records = letter.content->comments.size();
    // Emptied first, so that the last check shows a message from this menu and not one left from
    // opening the form.
    letter.window->statusBar()->clearMessage();

    ModalDriver driver;
    driver.expect(ModalDriver::choose(QString()));
    // Sends the signal of a right click rather than calling a category, because the point is which
    // tab answers it, including the two tabs without annotations.
    emit letter.view->customContextMenuRequested(point);
    QVERIFY2(driver.allAnswered() && driver.unexpected.isEmpty(), "no menu came up, or another window did");
    QCOMPARE(driver.menuEntries, expected);
    QCOMPARE(letter.content->comments.size(), records);
    QVERIFY2(!letter.form->isUnsaved(), "dismissing the menu marked the form unsaved");
    QCOMPARE(letter.status(), QString());
}

// Twelve person annotations: the first from "Madame," (paragraph 2) to "père"
// (paragraph 3), then the words 3 to 13 of paragraph 3, one each, so that the
// last two links are "3;10" ("votre") and "3;11" ("aimable").
void TestAnnotationEditor::linksWithTwoDigitsAndAcrossParagraphs()
{
    LetterForm::editContent = [](SampleEdition &edition) {
        QByteArray annotations = "@p2w1-p3w2:\n";
        // Eleven words after the one long range make twelve annotations. Word n gets index n - 2,
        // so word 12 has the link "3;10" and word 13 "3;11".
        for (int word = 3; word <= 13; ++word)
            annotations += "@p3w" + QByteArray::number(word) + ":\n";
        edition.write(QStringLiteral("letter/2/3/person-ref"), annotations);
    };
    LetterForm letter;
    LetterForm::editContent = nullptr;
    QVERIFY(letter.isOpen());
    letter.window->resize(1000, 800);
    letter.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(letter.window.get()));
    CategoryEdit *persons = letter.show(PersonTab);
    QCOMPARE(persons->annotations().count(), 12);
    QTextDocument *document = letter.view->document();
    QCOMPARE(anchoredText(document, "3;0"), QString::fromUtf8("Madame,Mon père"));
    // "3;1" is the start of "3;10" and "3;11", so an index cut off after its first digit would
    // show up here and in the clicks below.
    QCOMPARE(anchoredText(document, "3;1"), QString::fromUtf8("étant"));
    QCOMPARE(anchoredText(document, "3;10"), QStringLiteral("votre"));
    QCOMPARE(anchoredText(document, "3;11"), QStringLiteral("aimable"));

    // A click inside `word` (the first with that text) makes its annotation current.
    const auto clickOn = [&letter](const QString &word) {
        QTextCursor cursor(letter.view->document());
        cursor.setPosition(letter.view->toPlainText().indexOf(word) + 1);
        letter.view->setTextCursor(cursor);
        letter.view->ensureCursorVisible();
        QTest::mouseClick(letter.view->viewport(), Qt::LeftButton, {},
                          letter.view->cursorRect(cursor).center() + QPoint(2, 0));
    };
    clickOn(QStringLiteral("aimable"));
    QCOMPARE(persons->current(), 11);
    clickOn(QStringLiteral("votre"));
    QCOMPARE(persons->current(), 10);
    // This word lies in the second paragraph of the long annotation, and the click must find the
    // same index as one on "Madame,".
    clickOn(QStringLiteral("Mon p"));
    QCOMPARE(persons->current(), 0);
    // Moves away from index 0 first; otherwise the next click could do nothing and the check would
    // still pass.
    clickOn(QStringLiteral("votre"));
    clickOn(QStringLiteral("Madame,\n"));
    QCOMPARE(persons->current(), 0);
    QVERIFY2(!letter.form->isUnsaved(), "following links marked the form unsaved");
}

void TestAnnotationEditor::menuWithoutSelectionAsksForOne()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    const int before = letter.content->comments.size();
    // A cursor without a selection. The menu still runs, but choosing an entry must give a hint
    // and leave the records alone.
    letter.select(3, 3);
    QVERIFY2(chooseInMenu(persons, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");
    QCOMPARE(letter.status(), QStringLiteral("Select some text to markup first"));
    // The hint disappears by itself after 2000 milliseconds.
    QCOMPARE(statusTimeout(letter.window->statusBar()), 2000);
    QCOMPARE(letter.content->comments.size(), before);
    QVERIFY(!letter.form->isUnsaved());
}

// `around` fixes the place in the letter, because a selection such as a single blank occurs many
// times. An empty `range` marks the two rows in which the selection holds no word and no
// annotation may be made.
void TestAnnotationEditor::selectionEndsInWhiteSpace_data()
{
    QTest::addColumn<QString>("around");     // where in the text the selection is
    QTest::addColumn<QString>("selected");   // the selection, within `around`
    QTest::addColumn<QString>("range");      // empty: nothing to annotate
    // "Madame," is paragraph 2; "Agréez, Madame, mes ..." starts paragraph 5.
    QTest::newRow("triple-clicked line") << "Madame,\n\nMon" << "Madame,\n" << "2.1-2.1";
    QTest::newRow("line and the empty line after it") << "Madame,\n\nMon" << "Madame,\n\n" << "2.1-2.1";
    QTest::newRow("word and the blank after it") << "Agréez, Madame, mes" << "Agréez, " << "5.1-5.1";
    QTest::newRow("blank and the word after it") << "Agréez, Madame, mes" << " Madame," << "5.2-5.2";
    QTest::newRow("blanks around a word") << "Agréez, Madame, mes" << " Madame, " << "5.2-5.2";
    QTest::newRow("blank only") << "Agréez, Madame, mes" << " " << "";
    QTest::newRow("empty line only") << "Madame,\n\nMon" << "\n\n" << "";
}

// Each end of a selection maps to a word inside it: the start to the word
// after white space, the end to the word before it; white space alone
// selects nothing.
void TestAnnotationEditor::selectionEndsInWhiteSpace()
{
    QFETCH(QString, around);
    QFETCH(QString, selected);
    QFETCH(QString, range);
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    const int before = letter.content->comments.size();
    const int at = letter.view->textIndex().text().indexOf(around);
    QVERIFY2(at >= 0 && around.contains(selected), "the row's text is not in the letter");
    // First the surroundings are found in the letter, then the selection inside them. For "
    // Madame," in "Agréez, Madame, mes" that is the blank 7 characters in, so the selection starts
    // at at + 7.
    const int start = at + around.indexOf(selected);
    letter.select(start, start + selected.size());
    letter.window->statusBar()->clearMessage();
    QVERIFY2(chooseInMenu(persons, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");

    // The rows without a word end here: same hint as for an empty selection, no new record and no
    // unsaved mark.
    if (range.isEmpty()) {
        QCOMPARE(letter.status(), QStringLiteral("Select some text to markup first"));
        QCOMPARE(letter.content->comments.size(), before);
        QVERIFY2(!letter.form->isUnsaved(), "white space was annotated");
        return;
    }
    QCOMPARE(letter.content->comments.size(), before + 1);
    const Annotation added = letter.content->comments.last();
    QCOMPARE(QStringLiteral("%1.%2-%3.%4").arg(added.pbegin).arg(added.wbegin).arg(added.pend).arg(added.wend), range);
    // A successful addition leaves the status bar empty, so the hint is tied to the case without a
    // word.
    QCOMPARE(letter.status(), QString());
}

// The first two reasons come up when a menu opens or another window takes over; the user returns
// and still needs the selection, which the annotation menu works on. The other three mean that the
// user moved on inside the window.
void TestAnnotationEditor::focusOutKeepsSelectionOnlyForPopupsAndWindows_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("kept");
    QTest::newRow("popup") << int(Qt::PopupFocusReason) << true;
    QTest::newRow("other window") << int(Qt::ActiveWindowFocusReason) << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false;
    QTest::newRow("tab") << int(Qt::TabFocusReason) << false;
    QTest::newRow("other") << int(Qt::OtherFocusReason) << false;
}

void TestAnnotationEditor::focusOutKeepsSelectionOnlyForPopupsAndWindows()
{
    QFETCH(int, reason);
    QFETCH(bool, kept);
    LetterForm letter;
    QVERIFY(letter.isOpen());
    letter.select(QStringLiteral("Madame"));
    // The event is sent by hand, so the reason can be chosen freely and the window need not be
    // shown or active.
    QFocusEvent event(QEvent::FocusOut, Qt::FocusReason(reason));
    QApplication::sendEvent(letter.view, &event);
    QCOMPARE(letter.view->textCursor().selectedText(), kept ? QStringLiteral("Madame") : QString());
}

// When the view loses the focus it writes its text back to the letter without the blanks at the
// line ends. Annotations refer to words by number, so no word may appear, vanish or change its
// place through this.
void TestAnnotationEditor::writeBackKeepsWordNumbering()
{
    const QString nbsp(QChar(0x00A0));
    const QString lineSeparator(QChar(0x2028));
    // Blanks and tabs at the line ends, no-break spaces and a line separator
    // inside, a line that holds only a no-break space (a word of its own).
    const QStringList lines{"  Madame,\t", "", "première" + nbsp + "; je" + lineSeparator + "la joins ", nbsp,
                            "fin" + nbsp};
    LetterForm::editContent = [&](SampleEdition &edition) {
        edition.write(QStringLiteral("letter/2/3/content"), lines.join('\n').toUtf8() + "\n");
    };
    LetterForm letter;
    LetterForm::editContent = nullptr;
    QVERIFY(letter.isOpen());
    const QString shown = letter.view->textIndex().text();
    // The view's index still has the blanks at this point; they go with the write-back and not
    // while loading.
    QCOMPARE(shown, lines.join('\n'));

    // A focus loss by mouse is what sets off the write-back.
    QFocusEvent event(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(letter.view, &event);
    QStringList expected = lines;
    // Strips just blanks and tabs. QString::trimmed would take the no-break spaces as well and so
    // empty the fourth line, which counts as a word.
    for (QString &line : expected) {
        while (line.startsWith(' ') || line.startsWith('\t'))
            line.remove(0, 1);
        while (line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
    }
    QCOMPARE(letter.content->text, expected);
    // Two indexes, over the text before and after. Paragraph, word number and characters are
    // compared but not positions, as these shift: "Madame," starts at 2 before and at 0 after its
    // two leading blanks are gone.
    const TextIndex before(shown);
    const TextIndex after(letter.content->text.join('\n'));
    QCOMPARE(after.wordCount(), before.wordCount());
    for (int i = 0; i < before.wordCount(); ++i) {
        const TextIndex::Word &a = before.words().at(i);
        const TextIndex::Word &b = after.words().at(i);
        QVERIFY2(a.paragraph == b.paragraph && a.word == b.word
                     && shown.mid(a.start, a.end - a.start) == after.text().mid(b.start, b.end - b.start),
                 qPrintable(QStringLiteral("word %1 changed by the write-back").arg(i)));
    }
    // Compares sizes because toPlainText gives no-break spaces and line separators back as other
    // characters. The view keeps the untrimmed text, so positions in it stay valid.
    QCOMPARE(letter.view->toPlainText().size(), shown.size());
    // The write-back happens without the user's doing, so neither the form nor the indicator may
    // call the edition unsaved.
    QVERIFY2(!letter.form->isUnsaved(), "the write-back marked the form unsaved");
    QVERIFY(letter.context->saveStateIndicator->isSaved());
}

// Saving sorts the records, which moves the new one away from the end. What the user then types or
// clicks must still reach it, so the editor may not hold on to its old position.
void TestAnnotationEditor::editorFollowsItsAnnotationAfterSaveResorts()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *persons = letter.show(PersonTab);
    // A new annotation at the end of the records, ahead of the others by range.
    letter.select(QStringLiteral("Leucopyrgos"));
    QVERIFY2(chooseInMenu(persons, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");
    const quint32 added = persons->annotations().at(persons->current()).id;
    // Last among the records but first in the category's list, since one is in order of creation
    // and the other in order of range.
    QCOMPARE(letter.content->comments.last().id, added);
    letter.form->commitChanges();
    QVERIFY2(!letter.form->isUnsaved(), "saving failed");
    // Without a move the checks below would prove nothing, so the test makes sure that saving did
    // change the order.
    QVERIFY2(letter.content->comments.last().id != added, "saving did not re-sort the records");

    auto *line = qobject_cast<QLineEdit *>(persons->commentEditor());
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("Leukopyrgos"));
    QCOMPARE(letter.comment(added), QStringLiteral("Leukopyrgos"));
    QTest::mouseClick(persons->findChild<QCheckBox *>(), Qt::LeftButton, {}, QPoint(5, 5));
    // One click is enough: the new annotation's box was partially checked, and the next state is
    // checked.
    QCOMPARE(letter.record(added)->punc, puncOfCheckState(Qt::Checked));
}

// Makes three kinds of change, a new annotation with text, another punctuation and a deletion,
// then compares the store in memory with one loaded from the saved files.
void TestAnnotationEditor::savingAndLoadingGivesSameRecordsAndTexts()
{
    LetterForm letter;
    QVERIFY(letter.isOpen());
    CategoryEdit *hist = letter.show(HistTab);
    letter.select(QStringLiteral("Mon père étant"));
    QVERIFY2(chooseInMenu(hist, QStringLiteral("Add Annotation")), "the annotation menu did not run as expected");
    QTest::keyClicks(hist->commentEditor(), QStringLiteral("Der Vater"));
    CategoryEdit *persons = letter.show(PersonTab);
    QTest::mouseClick(persons->findChild<QCheckBox *>(), Qt::LeftButton, {}, QPoint(5, 5));
    // Moves on to the second person annotation, so the deletion does not hit the one whose
    // punctuation was just changed.
    persons->findChild<QSlider *>()->setValue(1);
    QTest::mouseClick(persons->findChild<QPushButton *>(), Qt::LeftButton);
    letter.form->commitChanges();
    QVERIFY(!letter.form->isUnsaved());

    // describeLetter leaves out ids and sorts the lines, as a loaded store may number and order
    // the records differently.
    const QStringList saved = describeLetter(*letter.context->frontend, letter.letterId);
    spec::v1_0::DirFrontend reloaded{QDir(letter.edition.path())};
    reloaded.load();
    QCOMPARE(describeLetter(reloaded, letterIdIn(reloaded, 2, 3)), saved);
}

// Builds view and category by hand instead of using LetterForm, because the store has to be one
// that can refuse ids. Host, completer and context take the places of what the central widget
// would supply.
void TestAnnotationEditor::failedAddIsShownInStatusBar()
{
    SettingsSandbox settings;
    SampleEdition edition;
    QVERIFY(edition.isValid());
    MainWindow window;
    ExhaustedStore store{QDir(edition.path())};
    store.load();
    // Set after load(), which needs ids for the objects it reads.
    store.exhausted = true;
    QWidget host;
    QCompleter completer;
    completer.setModel(new QStandardItemModel(&completer));
    StatusBarHost statusBar(&window);
    EditorContext context;
    context.frontend = &store;
    context.host = &statusBar;
    context.completer = &completer;
    const quint64 letterId = letterIdIn(store, 2, 3);
    auto *content = store.typedValue<value_TextAnnotated>(letterKeyOf(letterId, &spec::v1_0::keyDecl_TextContent), false);
    QVERIFY(content);
    // `host` is the parent of the view and, by setParent below, of the category, and deletes both
    // at the end.
    auto *view = new ContentEdit(&context, letterKeyOf(letterId, &spec::v1_0::keyDecl_TextContent), content, &host);
    auto *persons = new CategoryEdit(&context, view, content, personCategory,
                                     letterKeyOf(letterId, &spec::v1_0::keyDecl_TextMetadata, 3, 1));
    persons->setParent(&host);
    // Brings the category to its first annotation, so that it starts with its list filled as it
    // would in a form.
    persons->resetSlider();
    const int before = content->comments.size();
    QSignalSpy edited(persons, &CategoryEdit::edited);

    QTextCursor cursor(view->document());
    cursor.setPosition(0);
    // Five characters inside the first word are enough for a valid selection, so the failure comes
    // from the missing id and not from an empty selection.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    bool ran = false;
    // The menu runs inside the capture, because the exception is logged while it is being handled.
    // `ran` carries the menu's result out of the lambda.
    const QByteArray console =
        captureConsole([&] { ran = chooseInMenu(persons, QStringLiteral("Add Annotation")); });
    QVERIFY2(ran, "the annotation menu did not run as expected");
    // The log line names contextMenu, which shows that the exception is caught there and does not
    // leave the menu handler.
    QVERIFY2(console.contains("info|void CategoryEdit::contextMenu(const QPoint&)|"
                              "exception: \"cannot acquire id: id too big for datatype\"\n"),
             console.constData());
    QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("cannot acquire id: id too big for datatype")),
             "the failure did not reach the status bar");
    // A failed addition leaves no trace: same number of records, the sample's three persons in the
    // list and no edited signal, so a form would not be marked unsaved.
    QCOMPARE(content->comments.size(), before);
    QCOMPARE(persons->annotations().count(), 3);
    QCOMPARE(edited.count(), 0);
}

QUODEX_WIDGET_TEST_MAIN(TestAnnotationEditor)
#include "tst_annotationeditor.moc"
