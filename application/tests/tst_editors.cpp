// The line, multi-line and enlarge editors of a person's form on a copy of
// the sample edition: what they store of typed, pasted and enlarged text,
// name completion with the one shared completer, and zooming.
#include "centralwidget.h"
#include "dataitem.h"
#include "dirfrontend_v1_0.h"
#include "editform.h"
#include "editorcontext.h"
#include "enlargedialog.h"
#include "formfixture.h"
#include "lineedit.h"
#include "modaldriver.h"
#include "savestateindicator.h"
#include "spec_v1_0.h"
#include "textedit.h"
#include "values_v1_0.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using namespace spec::v1_0::anon_value;

namespace {

const QString amalie = QString::fromUtf8("Amalie von Rühlbach");
const QString heinrich = QString::fromUtf8("Heinrich Öttinger");
const quint32 born = 3;
const quint32 title = 5;
const quint32 biography = 24;

// The editor of property `position` in a person's form.
template <typename Editor>
Editor *editorAt(EditForm *form, quint32 position)
{
    auto *rows = form->findChild<QFormLayout *>();
    return qobject_cast<Editor *>(rows->itemAt(int(position), QFormLayout::FieldRole)->layout()->itemAt(0)->widget());
}

void focusIn(QWidget *editor)
{
    QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(editor, &event);
}

// Answers an EnlargeDialog: records its title, enters `text` and presses Ok,
// or Cancel when `text` is null.
ModalDriver::Answer enlargeAnswer(QString *title, const QString &text)
{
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

} // namespace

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
    void completionInsertsAtTheCursor();
    void popupKeysLeaveTheText();
    void completionGoesToTheLastFocusedEditor();
    void enlargeLine_data();
    void enlargeLine();
    void enlargeMultiline();
    void enlargeWithoutKey_data();
    void enlargeWithoutKey();
    void ctrlWheelZooms();

private:
    SyncFrontend *store() const { return fixture->store(); }
    QString storedLine(quint32 position) const;

    std::unique_ptr<FormFixture> fixture;
    EditForm *form = nullptr;
};

void TestEditors::init()
{
    fixture = std::make_unique<FormFixture>();
    QVERIFY(fixture->open());
    form = fixture->openForm(amalie, curspec::LanguageId_en);
    QVERIFY(form);
}

void TestEditors::cleanup()
{
    fixture.reset();
}

QString TestEditors::storedLine(quint32 position) const
{
    auto *value = store()->typedValue<value_TextLine>(FormFixture::propertyKey(form->dataItem, position, 0), false);
    return value ? value->text : QStringLiteral("(none)");
}

void TestEditors::lineStoresSimplifiedText_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks around and between") << false << "  two   words  " << "two words";
    QTest::newRow("pasted line breaks") << true << QString::fromUtf8("one\ntwo\r\nthree\u2028four") << "one two three four";
    QTest::newRow("pasted tab") << true << "a\tb" << "a b";
}

void TestEditors::lineStoresSimplifiedText()
{
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    auto *editor = editorAt<LineEdit>(form, title);
    if (paste) {
        QApplication::clipboard()->setText(text);
        editor->paste();
    } else {
        QTest::keyClicks(editor, text);
        QCOMPARE(editor->text(), text);
    }
    QCOMPARE(storedLine(title), stored);
    QVERIFY(form->isUnsaved() && !fixture->context()->saveStateIndicator->isSaved());
}

void TestEditors::settingTextWritesNothing()
{
    auto *editor = editorAt<LineEdit>(form, title);
    editor->setText("set by code");
    QCOMPARE(storedLine(title), QStringLiteral("(none)"));
    QVERIFY(!form->isUnsaved());
}

void TestEditors::multilineStoresTrimmedLines_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("blanks at the ends, empty line kept") << "first \n\n  third" << QStringList({"first", "", "third"});
    QTest::newRow("no-break space kept") << QString::fromUtf8("12\u00A0March\n1791") << QStringList({QString::fromUtf8("12\u00A0March"), "1791"});
    QTest::newRow("line separator breaks the line") << QString::fromUtf8("a\u2028b") << QStringList({"a", "b"});
}

void TestEditors::multilineStoresTrimmedLines()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    auto *editor = editorAt<TextEdit>(form, biography);
    editor->clear();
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
    QTest::newRow("line, cursor at the end") << false << "Jo Hei" << 6 << "Hei";
    QTest::newRow("line, cursor inside the first word") << false << "Heinz Smith" << 3 << "Hei";
    QTest::newRow("line, empty") << false << "" << 0 << "";
    QTest::newRow("multi-line, cursor inside a word") << true << "an Heinrich" << 5 << "Heinrich";
    QTest::newRow("multi-line, empty") << true << "" << 0 << "";
}

void TestEditors::completionPrefix()
{
    QFETCH(bool, multiline);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, prefix);
    QCompleter *completer = fixture->context()->completer;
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
    QCOMPARE(completer->popup()->isVisible(), !prefix.isEmpty());
    completer->popup()->hide();
    if (!multiline)
        QCOMPARE(qobject_cast<LineEdit *>(editor)->text(), text);
}

void TestEditors::completionInsertsAtTheCursor()
{
    QCompleter *completer = fixture->context()->completer;
    auto *line = editorAt<LineEdit>(form, title);
    line->setText("Hei Smith");
    line->setCursorPosition(3);
    focusIn(line);
    QTest::keyClick(line, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(completer->completionPrefix(), QStringLiteral("Hei"));
    emit completer->activated(heinrich);
    QCOMPARE(line->text(), heinrich + " Smith");
    QCOMPARE(storedLine(title), heinrich + " Smith");

    auto *text = editorAt<TextEdit>(form, biography);
    text->setPlainText("an Hei und");
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(4);
    text->setTextCursor(cursor);
    focusIn(text);
    QTest::keyClick(text, Qt::Key_Space, Qt::ControlModifier);
    emit completer->activated(heinrich);
    QCOMPARE(text->toPlainText(), "an " + heinrich + " und");
    completer->popup()->hide();
}

void TestEditors::popupKeysLeaveTheText()
{
    auto *line = editorAt<LineEdit>(form, title);
    line->setText("Hei");
    focusIn(line);
    QTest::keyClick(line, Qt::Key_Space, Qt::ControlModifier);
    QCompleter *completer = fixture->context()->completer;
    QVERIFY(completer->popup()->isVisible());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backtab}) {
        QTest::keyClick(line, key);
        QCOMPARE(line->text(), QStringLiteral("Hei"));
    }
    completer->popup()->hide();
    QVERIFY(!form->isUnsaved());
}

void TestEditors::completionGoesToTheLastFocusedEditor()
{
    EditForm *other = fixture->openForm(heinrich, curspec::LanguageId_en);
    auto *first = editorAt<LineEdit>(form, title);
    auto *second = editorAt<LineEdit>(other, title);
    first->setText("Hei");
    second->setText("Hei");
    focusIn(first);
    QTest::keyClick(first, Qt::Key_Space, Qt::ControlModifier);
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
    QString title;
    ModalDriver driver;
    driver.expect(enlargeAnswer(&title, entered));
    button->click();
    QVERIFY(driver.allAnswered());
    QCOMPARE(title, QStringLiteral("Born:"));
    QCOMPARE(storedLine(born), stored);
    QCOMPARE(editor->text(), stored);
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
    QCOMPARE(value->text, QStringList({"one", "two"}));
    QCOMPARE(editor->toPlainText(), QStringLiteral(" one \ntwo"));
    QVERIFY(form->isUnsaved());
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
    QCOMPARE(EnlargeDialog::titleFor(&spec::v1_0::metaSpec, QByteArray()), QStringLiteral("Input:"));
    LineEdit line(fixture->context(), form, nullptr);
    TextEdit text(fixture->context(), form, nullptr);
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

void TestEditors::ctrlWheelZooms()
{
    auto *editor = editorAt<TextEdit>(form, biography);
    editor->resize(300, 60);
    const int size = editor->font().pointSize();
    const auto wheel = [editor](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(5, 5), editor->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->viewport(), &event);
    };
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(editor->font().pointSize(), size - 2);
    wheel(120, Qt::ControlModifier);
    wheel(120, Qt::ControlModifier);
    QCOMPARE(editor->font().pointSize(), size + 2);
    wheel(-120, Qt::NoModifier);
    QCOMPARE(editor->font().pointSize(), size + 2);
}

QUODEX_WIDGET_TEST_MAIN(TestEditors)
#include "tst_editors.moc"
