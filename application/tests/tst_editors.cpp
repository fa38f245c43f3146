// The line, multi-line and enlarge editors of a person's form on a copy of
// the sample edition: what they store of typed, pasted and enlarged text,
// name completion with the one shared completer, the enlarge window,
// wrapping and zooming.
#include "edition/editorcontext.h"
#include "edition/savestateindicator.h"
#include "editors/enlargedialog.h"
#include "editors/lineedit.h"
#include "editors/textedit.h"
#include "formfixture.h"
#include "forms/editform.h"
#include "frontend.h"
#include "modaldriver.h"
#include "shell/centralwidget.h"
#include "shell/mainwindow.h"
#include "spec_v1_0.h"
#include "tree/dataitem.h"
#include "values_v1_0.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QWheelEvent>

using namespace spec::v1_0::anon_value;

namespace {

// The names are used both to find the persons in the sample edition and, for Heinrich, as the
// completion that the tests pick. A prefix of "Hei" therefore has to lead to him.
const QString amalie = QString::fromUtf8("Amalie von Rühlbach");
const QString heinrich = QString::fromUtf8("Heinrich Öttinger");
// Each number serves twice: as the row of the form's layout in editorAt() and as the property's
// position in FormFixture::propertyKey(). The two have to agree, or a test would type into one
// field and read another from the store.
const quint32 born = 3;
const quint32 title = 5;
const quint32 biography = 24;

// The editor of property `position` in a person's form.
template <typename Editor>
Editor *editorAt(EditForm *form, quint32 position)
{
    // The field side of a row is a layout with the editor as its item 0; enlargeLine() takes the
    // enlarge button from item 1. The cast yields null if the row holds another kind of editor,
    // but the row itself must exist, since nothing here checks for a missing one.
    auto *rows = form->findChild<QFormLayout *>();
    return qobject_cast<Editor *>(rows->itemAt(int(position), QFormLayout::FieldRole)->layout()->itemAt(0)->widget());
}

// Delivers the event straight to the editor and returns once it is handled, so a test can choose
// the editor that last got the focus without showing or activating a window.
void focusIn(QWidget *editor)
{
    QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(editor, &event);
}

// Answers an EnlargeDialog: records its title, enters `text` and presses Ok,
// or Cancel when `text` is null.
ModalDriver::Answer enlargeAnswer(QString *title, const QString &text)
{
    // The pointer is kept until the window is answered, so the string behind `title` has to
    // outlive that moment, while the text is copied. Null and empty differ: an empty but non-null
    // text is entered and accepted with Ok.
    return [title, text](QWidget *modal) {
        *title = modal->windowTitle();
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (text.isNull()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        modal->findChild<QPlainTextEdit *>()->setPlainText(text);
        buttons->button(QDialogButtonBox::Ok)->click();
    };
}

// Answers an EnlargeDialog: records the text it was given and presses Ok
// without touching it.
ModalDriver::Answer acceptUntouched(QString *given)
{
    return [given](QWidget *modal) {
        // A modal of another type yields a text that no stored value equals, so the caller's
        // comparison fails with a readable message instead of a crash. Ok is pressed all the same
        // to let the window close.
        auto *dialog = dynamic_cast<EnlargeDialog *>(modal);
        *given = dialog ? dialog->text() : QStringLiteral("(not an enlarge window)");
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
}

// Answers an EnlargeDialog: types `typed` at the start of its text and
// presses Ok, leaving the rest of the text as the window showed it.
ModalDriver::Answer typeAtStart(const QString &typed)
{
    return [typed](QWidget *modal) {
        auto *text = modal->findChild<QPlainTextEdit *>();
        // Real key presses insert at the cursor and leave the other characters in the document as
        // they are. Setting the whole text through setPlainText() would replace them, and the
        // carriage return tests could no longer tell whether the window preserves them.
        text->moveCursor(QTextCursor::Start);
        QTest::keyClicks(text, typed);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row starts with a fresh fixture and
// Amalie's form open in English. A test then changes an editor, directly or through a ModalDriver
// that answers the enlarge window, and compares three things: what the editor shows, what the
// store holds under the property's key, and whether the form counts as unsaved. Tests that need
// special stored text seed Heinrich's values first and open his form afterwards.
class TestEditors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineStoresSimplifiedText_data();
    void lineStoresSimplifiedText();
    void settingTextWritesNothing();
    void multilineStoresTrimmedLines_data();
    void multilineStoresTrimmedLines();
    void completionPrefix_data();
    void completionPrefix();
    void completionInsertsAtTheCursor_data();
    void completionInsertsAtTheCursor();
    void popupKeysLeaveTheText_data();
    void popupKeysLeaveTheText();
    void completionGoesToTheLastFocusedEditor();
    void enlargeLine_data();
    void enlargeLine();
    void enlargeMultiline();
    void enlargeKeepsTheCharacters();
    void carriageReturnsSurviveAnEdit_data();
    void carriageReturnsSurviveAnEdit();
    void unchangedEnlargeStoresNothing_data();
    void unchangedEnlargeStoresNothing();
    void enlargeWindow_data();
    void enlargeWindow();
    void enlargeWithoutKey_data();
    void enlargeWithoutKey();
    void longWordsWrapAnywhere_data();
    void longWordsWrapAnywhere();
    void linesBreakAtWordsUnlessAWordIsTooLong_data();
    void linesBreakAtWordsUnlessAWordIsTooLong();
    void ctrlWheelZooms_data();
    void ctrlWheelZooms();

private:
    // Valid only between init() and cleanup(), as it goes through the fixture.
    SyncFrontend *store() const { return fixture->store(); }
    // Returns "(none)" if the store has no value at that position in Amalie's form.
    QString storedLine(quint32 position) const;
    // Gives Heinrich's title (one line) or biography (multi-line) in English
    // the text `stored`, before his form opens; returns its key.
    QByteArray seedHeinrich(bool multiline, const QStringList &stored);
    // The lines of the one-line or multi-line text under `key`.
    QStringList storedText(const QByteArray &key, bool multiline) const;

    std::unique_ptr<FormFixture> fixture;
    // Set anew by init() for each row and not deleted by the tests.
    EditForm *form = nullptr;
};

void TestEditors::init()
{
    fixture = std::make_unique<FormFixture>();
    // A failed check here makes Qt Test skip the test function for this row, so the tests can use
    // `form` without checking it for null.
    QVERIFY(fixture->open());
    form = fixture->openForm(amalie, curspec::LanguageId_en);
    QVERIFY(form);
}

void TestEditors::cleanup()
{
    // Ends the old fixture before the next init() builds one. Left to the assignment there,
    // make_unique would construct the new fixture while the old one still existed.
    fixture.reset();
}

QString TestEditors::storedLine(quint32 position) const
{
    // Null is turned into a text, so a missing value shows up in a failed comparison, and
    // settingTextWritesNothing() can test for it.
    auto *value = store()->typedValue<value_TextLine>(FormFixture::propertyKey(form->dataItem, position, 0), false);
    return value ? value->text : QStringLiteral("(none)");
}

// Writes to the store directly, past the editors, so it can hold text that an editor would have
// simplified or trimmed, such as a double blank. For the one-line title only the first entry of
// `stored` is used, so the list must not be empty.
QByteArray TestEditors::seedHeinrich(bool multiline, const QStringList &stored)
{
    auto *person = dynamic_cast<DataItem *>(fixture->item(heinrich));
    const QByteArray key = FormFixture::propertyKey(person, multiline ? biography : title, 0);
    if (multiline)
        store()->typedValue<value_TextMultiline>(key, true)->text = stored;
    else
        store()->typedValue<value_TextLine>(key, true)->text = stored.first();
    return key;
}

QStringList TestEditors::storedText(const QByteArray &key, bool multiline) const
{
    // The value must exist, as the result is used without a null check. A one-line text comes back
    // as a list of one entry, which lets the callers compare both kinds with the same `stored`
    // list.
    if (multiline)
        return store()->typedValue<value_TextMultiline>(key, false)->text;
    return QStringList(store()->typedValue<value_TextLine>(key, false)->text);
}

void TestEditors::lineStoresSimplifiedText_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks around and between") << false << "  two   words  " << "two words";
    // Each kind of line break ends up as one blank, including "\r\n", whose two characters
    // collapse into a single one.
    QTest::newRow("pasted line breaks") << true << QString::fromUtf8("one\ntwo\r\nthree\u2028four") << "one two three four";
    QTest::newRow("pasted tab") << true << "a\tb" << "a b";
}

void TestEditors::lineStoresSimplifiedText()
{
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    auto *editor = editorAt<LineEdit>(form, title);
    // Line breaks and tabs have to come through the clipboard, as typing them would send Return
    // and Tab keys instead. The typed case also checks that the editor still shows the blanks as
    // entered: simplifying applies to the stored text, not to what the user sees while typing.
    if (paste) {
        QApplication::clipboard()->setText(text);
        editor->paste();
    } else {
        QTest::keyClicks(editor, text);
        QCOMPARE(editor->text(), text);
    }
    QCOMPARE(storedLine(title), stored);
    // An edit has to reach both the form's own flag and the indicator in the shared context.
    QVERIFY(form->isUnsaved() && !fixture->context()->saveStateIndicator->isSaved());
}

void TestEditors::settingTextWritesNothing()
{
    auto *editor = editorAt<LineEdit>(form, title);
    // Setting text from code must not count as an edit. Amalie has no title in the sample, so
    // "(none)" proves that no value was created; other tests rely on this when they prepare an
    // editor with setText().
    editor->setText("set by code");
    QCOMPARE(storedLine(title), QStringLiteral("(none)"));
    QVERIFY(!form->isUnsaved());
}

void TestEditors::multilineStoresTrimmedLines_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    // The blank after "first" and the two before "third" go, while the empty line between them
    // stays as an entry of its own.
    QTest::newRow("blanks at the ends, empty line kept") << "first \n\n  third" << QStringList({"first", "", "third"});
    // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary blank, so a value
    // taken from it would fail this row.
    QTest::newRow("no-break space kept") << QString::fromUtf8("12\u00A0March\n1791") << QStringList({QString::fromUtf8("12\u00A0March"), "1791"});
    QTest::newRow("line separator breaks the line") << QString::fromUtf8("a\u2028b") << QStringList({"a", "b"});
}

void TestEditors::multilineStoresTrimmedLines()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    auto *editor = editorAt<TextEdit>(form, biography);
    editor->clear();
    // Inserting into the document counts as an edit and is stored at once, in contrast to
    // loadText(), after which popupKeysLeaveTheText() expects the form to be unchanged.
    editor->insertPlainText(typed);
    auto *value =
        store()->typedValue<value_TextMultiline>(FormFixture::propertyKey(form->dataItem, biography, 0), false);
    QCOMPARE(value->text, stored);
    QVERIFY(form->isUnsaved());
}

void TestEditors::completionPrefix_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("prefix");
    // The word that ends at the cursor, in both editors alike.
    const struct
    {
        // The cursor is a position between characters. In "an Hei, und" position 6 lies between
        // "i" and the comma, so the word reaches back to "H" and gives "Hei"; position 7 lies
        // behind the comma, where no word ends, and gives an empty prefix. Characters after the
        // cursor do not count: position 5 in "an Heinrich" gives "He".
        const char *name;
        QString text;
        int cursor;
        QString prefix;
    } cases[] = {
        {"before punctuation", "an Hei, und", 6, "Hei"},
        {"at the end of the text", "an Hei", 6, "Hei"},
        {"in the middle of a word", "an Heinrich", 5, "He"},
        {"in the first word", "Heinz Smith", 3, "Hei"},
        {"after an opening bracket", "(Hei", 4, "Hei"},
        {"after a blank", "an Hei", 3, ""},
        {"after punctuation", "an Hei, und", 7, ""},
        {"empty", "", 0, ""},
    };
    for (const auto &each : cases) {
        QTest::addRow("line, %s", each.name) << false << each.text << each.cursor << each.prefix;
        QTest::addRow("multi-line, %s", each.name) << true << each.text << each.cursor << each.prefix;
    }
    // Positions run through the whole document with the line break counting as one: "Jo" and the
    // break take 0 to 2, "an " takes 3 to 5 and "Hei" 6 to 8, so the cursor stands at 9.
    QTest::newRow("multi-line, in a later line") << true << "Jo\nan Hei, und" << 9 << "Hei";
}

void TestEditors::completionPrefix()
{
    QFETCH(bool, multiline);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, prefix);
    QCompleter *completer = fixture->context()->completer;
    // Starts from an empty prefix, so a prefix found below can only come from the key press.
    completer->setCompletionPrefix(QString());
    QWidget *editor;
    if (multiline) {
        auto *textEdit = editorAt<TextEdit>(form, biography);
        textEdit->setPlainText(text);
        QTextCursor position = textEdit->textCursor();
        position.setPosition(cursor);
        textEdit->setTextCursor(position);
        editor = textEdit;
    } else {
        auto *lineEdit = editorAt<LineEdit>(form, title);
        lineEdit->setText(text);
        lineEdit->setCursorPosition(cursor);
        editor = lineEdit;
    }
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(completer->completionPrefix(), prefix);
    // An empty prefix must not open the popup, which would otherwise offer names where no word has
    // been started.
    QCOMPARE(completer->popup()->isVisible(), !prefix.isEmpty());
    completer->popup()->hide();
    const QString after =
        multiline ? qobject_cast<TextEdit *>(editor)->toPlainText() : qobject_cast<LineEdit *>(editor)->text();
    // The shortcut contains the space key, so an editor that passed it on as ordinary input could
    // add a blank to the text.
    QVERIFY2(after == text, "Ctrl+Space changed the text");
}

void TestEditors::completionInsertsAtTheCursor_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("completed");
    for (bool multiline : {false, true}) {
        const char *editor = multiline ? "multi-line" : "line";
        // Only the typed "Hei" gives way to the full name. The blank and "Smith" after the cursor
        // stay, which leaves "Heinrich Öttinger Smith".
        QTest::addRow("%s, a word follows", editor) << multiline << "Hei Smith" << 3 << heinrich + " Smith";
        QTest::addRow("%s, punctuation follows", editor)
            << multiline << "an Hei, und" << 6 << "an " + heinrich + ", und";
    }
}

void TestEditors::completionInsertsAtTheCursor()
{
    QFETCH(bool, multiline);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, completed);
    QCompleter *completer = fixture->context()->completer;
    auto *line = editorAt<LineEdit>(form, title);
    auto *multi = editorAt<TextEdit>(form, biography);
    QWidget *editor = multiline ? static_cast<QWidget *>(multi) : line;
    if (multiline) {
        multi->setPlainText(text);
        QTextCursor position = multi->textCursor();
        position.setPosition(cursor);
        multi->setTextCursor(position);
    } else {
        line->setText(text);
        line->setCursorPosition(cursor);
    }
    // The completer is shared and its choice goes to the editor that last got the focus, so this
    // has to come before the choice is made.
    focusIn(editor);
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(completer->completionPrefix(), QStringLiteral("Hei"));
    // Stands for the user picking a name in the popup. The string argument selects the overload of
    // activated() that carries the text.
    emit completer->activated(heinrich);
    completer->popup()->hide();
    if (multiline) {
        QCOMPARE(multi->toPlainText(), completed);
        // A completion changes the text from code, yet it has to be stored like typing, unlike a
        // plain setText().
        auto *value =
            store()->typedValue<value_TextMultiline>(FormFixture::propertyKey(form->dataItem, biography, 0), false);
        QCOMPARE(value->text, QStringList(completed));
    } else {
        QCOMPARE(line->text(), completed);
        QCOMPARE(storedLine(title), completed);
    }
}

void TestEditors::popupKeysLeaveTheText_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<int>("key");
    const std::pair<const char *, Qt::Key> keys[] = {{"Return", Qt::Key_Return},
                                                     {"Enter", Qt::Key_Enter},
                                                     {"Escape", Qt::Key_Escape},
                                                     {"Tab", Qt::Key_Tab},
                                                     {"Backtab", Qt::Key_Backtab}};
    for (bool multiline : {false, true}) {
        for (const auto &key : keys) {
            // A line editor never sees Tab: QWidget::event moves the focus first.
            if (!multiline && (key.second == Qt::Key_Tab || key.second == Qt::Key_Backtab))
                continue;
            QTest::addRow("%s, %s", multiline ? "multi-line" : "line", key.first) << multiline << int(key.second);
        }
    }
}

// While the popup is shown, the keys it handles itself leave the editor's
// text and the popup alone.
void TestEditors::popupKeysLeaveTheText()
{
    QFETCH(bool, multiline);
    QFETCH(int, key);
    auto *line = editorAt<LineEdit>(form, title);
    auto *text = editorAt<TextEdit>(form, biography);
    QWidget *editor = multiline ? static_cast<QWidget *>(text) : line;
    // Reads the text anew at each call, so it can be used after the key press.
    const auto shown = [&] { return multiline ? text->toPlainText() : line->text(); };
    if (multiline) {
        // loadText() fills the editor without marking the form unsaved, which the last check
        // needs. The cursor then has to be moved behind "Hei" for a prefix to be found;
        // QLineEdit::setText() already leaves it at the end.
        text->loadText(QStringLiteral("Hei"));
        text->moveCursor(QTextCursor::End);
    } else {
        line->setText(QStringLiteral("Hei"));
    }
    focusIn(editor);
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    QCompleter *completer = fixture->context()->completer;
    QVERIFY2(completer->popup()->isVisible(), "Ctrl+Space showed no popup");
    // Sent to the editor itself rather than to the popup, to show what the editor does with a key
    // that is meant for the popup.
    QTest::keyClick(editor, Qt::Key(key));
    // Noted before the popup is hidden, and hidden before the checks, because a failing check
    // returns at once and would leave the popup open.
    const bool stillShown = completer->popup()->isVisible();
    completer->popup()->hide();
    QCOMPARE(shown(), QStringLiteral("Hei"));
    QVERIFY2(stillShown, "the editor hid the popup");
    QVERIFY(!form->isUnsaved());
}

void TestEditors::completionGoesToTheLastFocusedEditor()
{
    // A second form in the same context, so the title editors of both forms use one completer.
    EditForm *other = fixture->openForm(heinrich, curspec::LanguageId_en);
    auto *first = editorAt<LineEdit>(form, title);
    auto *second = editorAt<LineEdit>(other, title);
    first->setText("Hei");
    second->setText("Hei");
    focusIn(first);
    QTest::keyClick(first, Qt::Key_Space, Qt::ControlModifier);
    // The focus moves on between the request and the choice. The first editor asked for the
    // completion, but the name has to replace the "Hei" of the second, and the first must keep its
    // text.
    focusIn(second);
    emit fixture->context()->completer->activated(heinrich);
    QCOMPARE(first->text(), QStringLiteral("Hei"));
    QCOMPARE(second->text(), heinrich);
    fixture->context()->completer->popup()->hide();
}

void TestEditors::enlargeLine_data()
{
    QTest::addColumn<QString>("entered");   // null: cancel
    QTest::addColumn<QString>("stored");
    // The line break and the two blanks after it collapse into one blank. The result equals the
    // text that the sample already holds for this field, which is why the cancel row expects the
    // same value.
    QTest::newRow("two lines become one") << "12 March 1791,\n  Ährenfeld" << QString::fromUtf8("12 March 1791, Ährenfeld");
    QTest::newRow("cancel") << QString() << QString::fromUtf8("12 March 1791, Ährenfeld");
}

void TestEditors::enlargeLine()
{
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    auto *editor = editorAt<LineEdit>(form, born);
    auto *button = qobject_cast<QPushButton *>(
        form->findChild<QFormLayout *>()->itemAt(int(born), QFormLayout::FieldRole)->layout()->itemAt(1)->widget());
    QVERIFY2(button && !button->icon().isNull(), "the row has no enlarge button");
    // Hides the file's `title` position within this function; the field under test is addressed
    // through `born`.
    QString title;
    ModalDriver driver;
    // The answer has to be registered before the click, which returns only after the window has
    // been answered and closed.
    driver.expect(enlargeAnswer(&title, entered));
    button->click();
    QVERIFY(driver.allAnswered());
    QCOMPARE(title, QStringLiteral("Born:"));
    QCOMPARE(storedLine(born), stored);
    QCOMPARE(editor->text(), stored);
    // Accepting marks the form unsaved even though the simplified text equals the old value;
    // cancelling does not.
    QCOMPARE(form->isUnsaved(), !entered.isNull());
}

void TestEditors::enlargeMultiline()
{
    auto *editor = editorAt<TextEdit>(form, biography);
    QString title;
    ModalDriver driver;
    driver.expect(enlargeAnswer(&title, " one \ntwo"));
    editor->enlarge();
    QCOMPARE(title, QStringLiteral("Biography:"));
    auto *value =
        store()->typedValue<value_TextMultiline>(FormFixture::propertyKey(form->dataItem, biography, 0), false);
    // The store gets trimmed lines, while the editor goes on showing the text just as it was
    // entered in the window, with its blanks.
    QCOMPARE(value->text, QStringList({"one", "two"}));
    QCOMPARE(editor->toPlainText(), QStringLiteral(" one \ntwo"));
    QVERIFY(form->isUnsaved());
}

void TestEditors::enlargeKeepsTheCharacters()
{
    auto *editor = editorAt<TextEdit>(form, biography);
    QString title;
    ModalDriver driver;
    // U+2028 has to arrive as a line break and the no-break space as itself, on the way from the
    // window to the editor and on to the store.
    driver.expect(enlargeAnswer(&title, QString::fromUtf8("12\u00A0March\u20281791")));
    editor->enlarge();
    QVERIFY(driver.allAnswered());
    const QStringList expected({QString::fromUtf8("12\u00A0March"), "1791"});
    auto *value =
        store()->typedValue<value_TextMultiline>(FormFixture::propertyKey(form->dataItem, biography, 0), false);
    QCOMPARE(value->text, expected);
    // Compared through lines(), because toPlainText() would show the no-break space as an ordinary
    // blank and hide its loss.
    QCOMPARE(editor->lines(), expected);
}

void TestEditors::carriageReturnsSurviveAnEdit_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<bool>("enlarged");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QByteArray>("written");   // the property in the saved file
    // A line's last "\r" is written as "\r\r\n", one inside a line as it is.
    const QStringList lines{"first", "a\rb", "c\r"};
    // The expected bytes hold a heading and then one tab-indented row per line. The value "c\r"
    // becomes "c\r\r\n", which keeps its own carriage return apart from the line ending, while the
    // one in "a\rb" needs no such treatment. The "x" in front of "first" is the edit made by the
    // test.
    const QByteArray biographyBytes("biography [en]:\n\txfirst\n\ta\rb\n\tc\r\r\n");
    const QByteArray titleBytes("title [en]:\n\txa\rb\r\r\n");
    QTest::newRow("multi-line, typed") << true << false << lines << biographyBytes;
    QTest::newRow("multi-line, enlarged") << true << true << lines << biographyBytes;
    QTest::newRow("one line, typed") << false << false << QStringList{"a\rb\r"} << titleBytes;
    QTest::newRow("one line, enlarged") << false << true << QStringList{"a\rb\r"} << titleBytes;
}

// A carriage return inside a line or at its end shows as one character and
// comes back as a carriage return when the user edits another part of the
// field: typing "x" at its start changes nothing else, in the store and in
// the saved file.
void TestEditors::carriageReturnsSurviveAnEdit()
{
    QFETCH(bool, multiline);
    QFETCH(bool, enlarged);
    QFETCH(QStringList, stored);
    QFETCH(QByteArray, written);
    // Seeded before the form opens, so the editors load the carriage returns from the store as
    // they would from a data file.
    const QByteArray key = seedHeinrich(multiline, stored);
    EditForm *other = fixture->openForm(heinrich, curspec::LanguageId_en);
    auto *text = editorAt<TextEdit>(other, biography);
    auto *line = editorAt<LineEdit>(other, title);
    // Three stored lines have to give three blocks; a document that split "a\rb" at the carriage
    // return would have four.
    if (multiline)
        QVERIFY2(text->document()->blockCount() == stored.size(), "the editor breaks a line at a carriage return");
    else
        QVERIFY2(!line->text().contains(QLatin1Char('\r')), "the line editor holds a carriage return it shows as a blank");
    // Taken after seeding and before the edit, so that the comparison below shows what saving
    // changes.
    const QMap<QString, QByteArray> before = fixture->snapshot();

    if (enlarged) {
        ModalDriver driver;
        driver.expect(typeAtStart(QStringLiteral("x")));
        if (multiline)
            text->enlarge();
        else
            line->enlarge();
        QVERIFY(driver.allAnswered());
    } else if (multiline) {
        text->moveCursor(QTextCursor::Start);
        QTest::keyClicks(text, QStringLiteral("x"));
    } else {
        // False moves the cursor without selecting; a selection would be replaced by the typed
        // "x".
        line->home(false);
        QTest::keyClicks(line, QStringLiteral("x"));
    }
    QStringList expected = stored;
    expected.first().prepend(QLatin1Char('x'));
    const QStringList after = storedText(key, multiline);
    // Checked before saving, so a character lost in the editor is told apart from one lost while
    // writing the file.
    QCOMPARE(after, expected);

    other->commitChanges();
    QVERIFY2(!other->isUnsaved(), "saving failed");
    const QMap<QString, QByteArray> saved = fixture->snapshot();
    const QStringList files = FormFixture::changed(before, saved);
    QCOMPARE(files.size(), 1);
    // Tests for the property's bytes within the file, as the person's other properties are stored
    // there too.
    QVERIFY2(saved.value(files.first()).contains(written),
             qPrintable("the saved file lacks the edited value:\n" + QString::fromUtf8(saved.value(files.first()))));
}

void TestEditors::unchangedEnlargeStoresNothing_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<QStringList>("stored");
    // Values as a data file may hold them, which storing an edit would change.
    QTest::newRow("line with a double blank") << false << QStringList({"Graf  von Öttinger "});
    QTest::newRow("multi-line with no-break space and blanks")
        << true << QStringList({QString::fromUtf8("12\u00A0March "), "", "  1791"});
}

void TestEditors::unchangedEnlargeStoresNothing()
{
    QFETCH(bool, multiline);
    QFETCH(QStringList, stored);
    const QByteArray key = seedHeinrich(multiline, stored);
    EditForm *other = fixture->openForm(heinrich, curspec::LanguageId_en);
    // Puts the indicator into a known state; only then does the last check prove that the window
    // left it alone.
    fixture->context()->saveStateIndicator->setSaved();
    QString given;
    ModalDriver driver;
    driver.expect(acceptUntouched(&given));
    if (multiline)
        editorAt<TextEdit>(other, biography)->enlarge();
    else
        editorAt<LineEdit>(other, title)->enlarge();
    QVERIFY(driver.allAnswered());
    // The window has to receive the stored text with its blanks and no-break spaces intact. If it
    // were given a tidied text, Ok would appear to be an edit.
    QCOMPARE(given, stored.join(QLatin1Char('\n')));
    const QStringList after = storedText(key, multiline);
    QCOMPARE(after, stored);
    QVERIFY2(!other->isUnsaved(), "an untouched enlarge window marked the form unsaved");
    QVERIFY2(fixture->context()->saveStateIndicator->isSaved(), "an untouched enlarge window switched the indicator");
}

void TestEditors::enlargeWindow_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::newRow("line") << false;
    QTest::newRow("multi-line") << true;
}

// The window is an ordinary top-level window, modal, with Ok and Cancel, at
// least as wide as its field and inside the screen; Cancel changes nothing.
void TestEditors::enlargeWindow()
{
    QFETCH(bool, multiline);
    auto *line = editorAt<LineEdit>(form, born);
    auto *text = editorAt<TextEdit>(form, biography);
    const QString shown = multiline ? text->toPlainText() : line->text();
    const QByteArray key = FormFixture::propertyKey(form->dataItem, multiline ? biography : born, 0);
    const QStringList before = storedText(key, multiline);
    Qt::WindowFlags type;
    // Starts with a value that the check below rejects, so the test cannot pass on a modality that
    // was never read.
    Qt::WindowModality modality = Qt::NonModal;
    QDialogButtonBox::StandardButtons buttons;
    QRect opened;
    QRect screen;
    // The field's width and the screen are compared with the window's, so the main window has to
    // be laid out and on the screen first.
    fixture->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture->window()));
    QWidget *field = multiline ? static_cast<QWidget *>(text) : line;
    ModalDriver driver;
    // The answer only collects values, and the checks follow after the window has closed. A
    // failing QCOMPARE in here would merely leave this function, possibly before Cancel is
    // pressed, and the modal window would stay open.
    driver.expect([&](QWidget *modal) {
        opened = modal->frameGeometry();
        screen = modal->screen()->availableGeometry();
        type = modal->windowType();
        modality = modal->windowModality();
        auto *box = modal->findChild<QDialogButtonBox *>();
        buttons = box->standardButtons();
        // Changed before cancelling, so that a window which passed its text on despite Cancel
        // would be noticed.
        modal->findChild<QPlainTextEdit *>()->setPlainText("changed, then cancelled");
        box->button(QDialogButtonBox::Cancel)->click();
    });
    if (multiline)
        text->enlarge();
    else
        line->enlarge();
    QVERIFY(driver.allAnswered());
    QCOMPARE(type, Qt::Window);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(buttons, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY2(opened.width() >= field->width(), qPrintable(QStringLiteral("the window is %1 px wide, its field %2 px")
                                                             .arg(opened.width()).arg(field->width())));
    QVERIFY2(screen.contains(opened), "the window opens beyond the screen");
    QCOMPARE(multiline ? text->toPlainText() : line->text(), shown);
    const QStringList after = storedText(key, multiline);
    QCOMPARE(after, before);
    QVERIFY2(!form->isUnsaved(), "Cancel marked the form unsaved");
}

void TestEditors::enlargeWithoutKey_data()
{
    QTest::addColumn<bool>("multiline");
    QTest::newRow("line") << false;
    QTest::newRow("multi-line") << true;
}

void TestEditors::enlargeWithoutKey()
{
    QFETCH(bool, multiline);
    // An empty key leads to no property whose name could serve as a title, so the general one is
    // used.
    QCOMPARE(EnlargeDialog::titleFor(&spec::v1_0::metaSpec, QByteArray()), QStringLiteral("Input:"));
    LineEdit line(fixture->context(), nullptr);
    TextEdit text(fixture->context(), nullptr);
    // These editors belong to no form, so their signals are connected to one here; an edit
    // reported without a key would then show as an unsaved form.
    QObject::connect(&line, &LineEdit::edited, form, &EditForm::markUnsaved);
    QObject::connect(&text, &TextEdit::edited, form, &EditForm::markUnsaved);
    QString title;
    ModalDriver driver;
    driver.expect(enlargeAnswer(&title, "changed"));
    if (multiline)
        text.enlarge();
    else
        line.enlarge();
    QVERIFY(driver.allAnswered());
    QCOMPARE(title, QStringLiteral("Input:"));
    QCOMPARE(multiline ? text.toPlainText() : line.text(), QStringLiteral("changed"));
    QVERIFY2(!form->isUnsaved(), "an editor without a key marked its form unsaved");
}

// Qt's wrapping at words or anywhere takes time that grows with the square
// of a word's length, so a document with a very long word wraps anywhere.
void TestEditors::longWordsWrapAnywhere_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anywhere");
    const QString word = QString::fromUtf8("Rühlbach");
    // The word has 8 characters, so 12,500 repetitions give 100,000. The row of separate words has
    // 9 × 11,112 = 100,008 characters and still wraps at words: what decides is the length of a
    // single word, not of the document.
    const QString longWord = word.repeated(12500);
    QTest::newRow("prose") << QString::fromUtf8("Daughter of a forester.\nWidowed in 1830.") << false;
    QTest::newRow("100,000 characters in words") << (word + ' ').repeated(11112) << false;
    QTest::newRow("a word of 100,000 characters") << longWord << true;
    // No-break spaces do not end a word for wrapping, so the 11,112 names count as one long word.
    QTest::newRow("words joined by no-break spaces") << (word + QChar(0x00A0)).repeated(11112) << true;
    QTest::newRow("the long word in a later line") << "Daughter of a forester.\n" + longWord << true;
}

void TestEditors::longWordsWrapAnywhere()
{
    QFETCH(QString, text);
    QFETCH(bool, anywhere);
    auto *editor = editorAt<TextEdit>(form, biography);
    const auto wrapsAnywhere = [](const QPlainTextEdit *edit) {
        return edit->wordWrapMode() == QTextOption::WrapAnywhere;
    };
    editor->loadText(text);
    QVERIFY2(wrapsAnywhere(editor) == anywhere, "loaded");
    // The mode has to follow the text in both directions: a short text after a long one returns to
    // wrapping at words, and inserting the long text again switches as loading did.
    editor->clear();
    editor->insertPlainText(QStringLiteral("short"));
    QVERIFY2(!wrapsAnywhere(editor), "replaced by a short text");
    editor->clear();
    editor->insertPlainText(text);
    QVERIFY2(wrapsAnywhere(editor) == anywhere, "typed or pasted");
    // Starts with the wrong answer, so the check fails unless the window was really inspected.
    bool enlarged = !anywhere;
    ModalDriver driver;
    driver.expect([&](QWidget *modal) {
        enlarged = wrapsAnywhere(modal->findChild<QPlainTextEdit *>());
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    editor->enlarge();
    QVERIFY(driver.allAnswered());
    QVERIFY2(enlarged == anywhere, "in the enlarge window");
}

void TestEditors::linesBreakAtWordsUnlessAWordIsTooLong_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("atBlanks");
    const QString word = QString::fromUtf8("Rühlbach");
    // 30 words of 8 characters with blanks between them make 269 characters, more than fit into a
    // line of the narrow editor.
    QTest::newRow("words") << (word + ' ').repeated(30).trimmed() << true;
    QTest::newRow("a word of 4,800 characters") << word.repeated(600) << false;
}

void TestEditors::linesBreakAtWordsUnlessAWordIsTooLong()
{
    QFETCH(QString, text);
    QFETCH(bool, atBlanks);
    // An editor of its own, because the test needs a fixed width that no form layout changes.
    TextEdit editor(fixture->context(), nullptr);
    editor.resize(200, 300);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.loadText(text);
    const QTextBlock block = editor.document()->firstBlock();
    // A plain text document lays out its blocks on demand. Asking for the rectangle forces the
    // layout of this block; without it the line count could still be zero.
    editor.document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    QVERIFY2(layout->lineCount() > 1, "the text is not wrapped");
    // Starts at the second line, as the first has no break before it. If a line starts at 9, the
    // character at 8 has to be the blank that follows the first word. The index fits `text`
    // because the block is the first in the document. For the long word only the wrapping itself
    // is checked.
    for (int line = 1; atBlanks && line < layout->lineCount(); ++line) {
        const int start = layout->lineAt(line).textStart();
        QVERIFY2(text.at(start - 1) == ' ', qPrintable(QStringLiteral("a word is broken at %1").arg(start)));
    }
}

void TestEditors::ctrlWheelZooms_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<bool>("control");
    QTest::addColumn<int>("change");   // of the font's point size
    QTest::addColumn<bool>("scrolls");
    // Qt reports one usual wheel step as 120, in eighths of a degree. Here one step changes the
    // font by 2 points, negative making it smaller, and the text must not scroll as well.
    QTest::newRow("Ctrl, wheel toward the user") << QPoint(0, -120) << true << -2 << false;
    QTest::newRow("Ctrl, wheel away from the user") << QPoint(0, 120) << true << 2 << false;
    // With Ctrl held a purely horizontal turn zooms too, its sign read in the same way.
    QTest::newRow("Ctrl, horizontal wheel negative") << QPoint(-120, 0) << true << -2 << false;
    QTest::newRow("Ctrl, horizontal wheel positive") << QPoint(120, 0) << true << 2 << false;
    QTest::newRow("no Ctrl, wheel toward the user") << QPoint(0, -120) << false << 0 << true;
}

void TestEditors::ctrlWheelZooms()
{
    QFETCH(QPoint, angle);
    QFETCH(bool, control);
    QFETCH(int, change);
    QFETCH(bool, scrolls);
    auto *editor = editorAt<TextEdit>(form, biography);
    editor->setPlainText(QStringLiteral("line\n").repeated(60));
    // 60 lines in a height of 60 pixels leave plenty to scroll, and starting at the top makes a
    // downward scroll visible as a value above zero.
    editor->resize(300, 60);
    editor->verticalScrollBar()->setValue(0);
    const int size = editor->font().pointSize();
    QWheelEvent event(QPointF(5, 5), editor->mapToGlobal(QPoint(5, 5)), QPoint(), angle, Qt::NoButton,
                      control ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
    // A scroll area receives its wheel events through the viewport, so the event is sent there and
    // takes the same path as a real one.
    QApplication::sendEvent(editor->viewport(), &event);
    QCOMPARE(editor->font().pointSize(), size + change);
    QCOMPARE(editor->verticalScrollBar()->value() > 0, scrolls);
}

// The class with its Q_OBJECT stands in this source file rather than in a header, so the moc
// output has to be included at the end, after the class is complete.
QUODEX_WIDGET_TEST_MAIN(TestEditors)
#include "tst_editors.moc"
