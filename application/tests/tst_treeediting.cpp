// Adding, renaming and deleting objects, books and letters through the
// tree's context menus of a real main window on a copy of the sample
// edition: the menus' texts, the questions, what reaches the store, the
// files and the tree, and every refusal and failure in the status bar.
#include "base32.h"
#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "editors/lineedit.h"
#include "editors/textedit.h"
#include "filesync.h"
#include "forms/editform.h"
#include "modaldriver.h"
#include "search/searchform.h"
#include "shell/centralwidget.h"
#include "shell/mainwindow.h"
#include "testenvironment.h"
#include "tree/bibliographyrootitem.h"
#include "tree/bookitem.h"
#include "tree/dataitem.h"
#include "tree/histrootitem.h"
#include "tree/introrootitem.h"
#include "tree/letterinitdialog.h"
#include "tree/locationrootitem.h"
#include "tree/objectitem.h"
#include "tree/personrootitem.h"
#include "tree/philrootitem.h"
#include "tree/textrootitem.h"
#include "tree/treeactions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// An answer that types `text` into a name dialog and accepts it.
ModalDriver::Answer typeName(const QString &text)
{
    return [text](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->setTextValue(text);
        dialog->accept();
    };
}

const QByteArray noFile = QByteArrayLiteral("(no file)");

// Returns what `file` holds the moment `object` is destroyed (noFile when
// there is none then), filled in at that moment.
std::shared_ptr<const QByteArray> fileWhenDestroyed(QObject *object, const QString &file)
{
    auto bytes = std::make_shared<QByteArray>("(not destroyed)");
    QObject::connect(object, &QObject::destroyed, [bytes, file] {
        QFile in(file);
        *bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : noFile;
    });
    return bytes;
}

ModalDriver::Answer cancelDialog()
{
    return [](QWidget *modal) { modal->close(); };
}

ModalDriver::Answer fillLetter(const QString &number, const QString &content)
{
    return [number, content](QWidget *modal) {
        auto *dialog = qobject_cast<LetterInitDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->numberEdit->setText(number);
        dialog->contentEdit->setPlainText(content);
        dialog->onAccept();
    };
}

QTreeWidgetItem *childLabelled(QTreeWidgetItem *parent, const QString &label)
{
    for (int index = 0; index < parent->childCount(); ++index) {
        if (parent->child(index)->text(0) == label)
            return parent->child(index);
    }
    return nullptr;
}

// Returns true iff the children of `parent` stand in the items' own order.
bool childrenSorted(QTreeWidgetItem *parent)
{
    for (int index = 1; index < parent->childCount(); ++index) {
        if (*parent->child(index) < *parent->child(index - 1))
            return false;
    }
    return true;
}

QStringList completerNames(EditorContext *context)
{
    QStringList names;
    const QAbstractItemModel *model = context->completer->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

} // namespace

class TestTreeEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void letterNumberFromText_data();
    void letterNumberFromText();
    void addObject_data();
    void addObject();
    void addRefusals();
    void renameObject();
    void renameFailures_data();
    void renameFailures();
    void renameToTheSameNameDoesNothing_data();
    void renameToTheSameNameDoesNothing();
    void deleteObject();
    void failedDeletionKeepsTheItem();
    void addBook();
    void addAndDeleteLetter();
    void newLetterKeepsItsText_data();
    void newLetterKeepsItsText();
    void newLetterTabOrder();
    void renameRetitlesOpenForms();
    void deletionDropsUnsavedEditsAndSearchRows();
    void deletingALetterWritesItsFormsFirst();
    void failedAddLeavesNoPhantom();
    void letterDeletionIsAllOrNothing();
    void completerStaysSortedAndComplete();

private:
    QString status() const { return window->statusBar()->currentMessage(); }
    QTreeWidgetItem *root(const QString &label) const;
    QTreeWidgetItem *objectItem(const QString &rootLabel, const QString &name) const;
    // Opens the form of `item` in `language` as a double click does; returns it.
    EditForm *openForm(QTreeWidgetItem *item, curspec::LanguageId language);
    QStringList tabTitles() const;

    std::unique_ptr<SettingsSandbox> settings;
    std::unique_ptr<SampleEdition> sample;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<MainWindow> window;
    EditorContext *context = nullptr;
};

void TestTreeEditing::init()
{
    settings = std::make_unique<SettingsSandbox>();
    sample = std::make_unique<SampleEdition>();
    QVERIFY(sample->isValid());
    settings->set(QStringLiteral("presetDirectory"), sample->path());
    driver = std::make_unique<ModalDriver>();
    window = std::make_unique<MainWindow>();
    QVERIFY2(window->openCentralWidget(), "the sample edition did not open");
    context = window->openCentralWidget()->editorContext();
    window->statusBar()->clearMessage();
}

void TestTreeEditing::cleanup()
{
    QVERIFY2(driver->unexpected.isEmpty(), qPrintable(driver->unexpected.join(QLatin1Char(','))));
    QVERIFY2(driver->allAnswered(), "a question the test expected was never asked");
    window.reset();
    driver.reset();
    sample.reset();
    settings.reset();
}

QTreeWidgetItem *TestTreeEditing::root(const QString &label) const
{
    return childLabelled(context->treeWidget->invisibleRootItem(), label);
}

QTreeWidgetItem *TestTreeEditing::objectItem(const QString &rootLabel, const QString &name) const
{
    QTreeWidgetItem *parent = root(rootLabel);
    if (QTreeWidgetItem *item = childLabelled(parent, name))
        return item;
    for (int group = 0; group < parent->childCount(); ++group) {
        if (QTreeWidgetItem *item = childLabelled(parent->child(group), name))
            return item;
    }
    return nullptr;
}

EditForm *TestTreeEditing::openForm(QTreeWidgetItem *item, curspec::LanguageId language)
{
    window->openCentralWidget()->openDataItem(item, language);
    return qobject_cast<EditForm *>(context->tabWidget->currentWidget());
}

QStringList TestTreeEditing::tabTitles() const
{
    QStringList titles;
    for (int index = 0; index < context->tabWidget->count(); ++index)
        titles << context->tabWidget->tabText(index);
    return titles;
}

void TestTreeEditing::letterNumberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("number");
    QTest::newRow("7") << "7" << 7u;
    QTest::newRow("blanks around") << " 12 " << 12u;
    QTest::newRow("empty") << "" << 1u;
    QTest::newRow("zero") << "0" << 1u;
    QTest::newRow("not a number") << "abc" << 1u;
    QTest::newRow("beyond 32 bits signed") << "3000000000" << 1u;
    QTest::newRow("negative") << "-3" << 1u;
    QTest::newRow("largest") << "2147483647" << 2147483647u;
}

void TestTreeEditing::letterNumberFromText()
{
    QFETCH(QString, text);
    QFETCH(quint32, number);
    QCOMPARE(treeactions::letterNumberFromText(text), number);
}

void TestTreeEditing::addObject_data()
{
    QTest::addColumn<QString>("rootLabel");
    QTest::addColumn<QString>("groupLabel"); // empty: the root's own menu
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("folder");
    QTest::newRow("person") << "Persons" << "" << "Add Person" << "person";
    QTest::newRow("place") << "Locations" << "Place" << "Add Place" << "location/place";
    QTest::newRow("literature") << "Bibliography" << "Literature" << "Add Literature" << "bibliography/literature";
    QTest::newRow("philological comment") << "Philological Comments" << "" << "Add Philological Comment" << "phil-comment";
    QTest::newRow("miscellaneous") << "Historical Comments" << "Miscellaneous" << "Add Miscellaneous" << "hist-comment/misc";
    QTest::newRow("section") << "Intro" << "" << "Add Section" << "intro";
}

void TestTreeEditing::addObject()
{
    QFETCH(QString, rootLabel);
    QFETCH(QString, groupLabel);
    QFETCH(QString, entry);
    QFETCH(QString, folder);
    QTreeWidgetItem *parent = groupLabel.isEmpty() ? root(rootLabel) : childLabelled(root(rootLabel), groupLabel);
    QVERIFY2(parent, qPrintable(QStringLiteral("no item ") + rootLabel + QLatin1Char('/') + groupLabel));
    const int before = parent->childCount();

    driver->expect(ModalDriver::choose(entry));
    driver->expect(typeName(QStringLiteral("  Aaron   Zeta ")));
    dynamic_cast<BaseItem *>(parent)->contextMenu(QPoint());

    QCOMPARE(driver->menuEntries, QStringList{entry + QStringLiteral(":1")});
    QCOMPARE(parent->childCount(), before + 1);
    QTreeWidgetItem *added = childLabelled(parent, QStringLiteral("Aaron Zeta"));
    QVERIFY2(added, "the simplified name is not in the tree");
    QVERIFY2(childrenSorted(parent), qPrintable(childLabels(parent).join(QLatin1Char(','))));
    QVERIFY2(QFileInfo(sample->file(folder + QLatin1Char('/') + toBase32(QStringLiteral("Aaron Zeta")))).isFile(),
             "the new object's file was not written");
    QVERIFY(completerNames(context).contains(QStringLiteral("Aaron Zeta")));
    QVERIFY2(status().isEmpty(), qPrintable(status()));
}

void TestTreeEditing::addRefusals()
{
    QTreeWidgetItem *persons = root(QStringLiteral("Persons"));
    const QStringList before = childLabels(persons);
    const int entries = context->frontend->count();
    auto *item = dynamic_cast<BaseItem *>(persons);

    driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
    driver->expect(cancelDialog());
    item->contextMenu(QPoint());
    driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
    driver->expect(typeName(QStringLiteral("   ")));
    item->contextMenu(QPoint());
    driver->expect(ModalDriver::choose(QString())); // dismissed
    item->contextMenu(QPoint());
    QCOMPARE(status(), QString());

    driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
    driver->expect(typeName(before.first()));
    item->contextMenu(QPoint());
    QCOMPARE(status(), QStringLiteral("Person \"") + before.first() + QStringLiteral("\" already exists"));
    QCOMPARE(statusTimeout(window->statusBar()), 4000);
    QCOMPARE(childLabels(persons), before);
    QCOMPARE(context->frontend->count(), entries);
}

void TestTreeEditing::renameObject()
{
    QTreeWidgetItem *persons = root(QStringLiteral("Persons"));
    auto *item = dynamic_cast<ObjectItem *>(persons->child(0));
    const QString oldName = item->text(0);
    const QString oldFile = sample->file(QStringLiteral("person/") + toBase32(oldName));
    const QByteArray oldBytes = [&] { QFile f(oldFile); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    driver->expect(ModalDriver::choose(QStringLiteral("Rename Person")));
    driver->expect([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename Person"));
        QCOMPARE(dialog->textValue(), oldName);
        dialog->setTextValue(QStringLiteral(" Zacharias  Zuletzt "));
        dialog->accept();
    });
    item->contextMenu(QPoint());

    QCOMPARE(driver->menuEntries, (QStringList{"Rename Person:1", "Delete Person:1"}));
    QCOMPARE(item->text(0), QStringLiteral("Zacharias Zuletzt"));
    QVERIFY2(childrenSorted(persons), qPrintable(childLabels(persons).join(QLatin1Char(','))));
    QVERIFY2(!QFileInfo::exists(oldFile), "the old file stays");
    QFile renamed(sample->file(QStringLiteral("person/") + toBase32(QStringLiteral("Zacharias Zuletzt"))));
    QVERIFY(renamed.open(QIODevice::ReadOnly));
    QCOMPARE(renamed.readAll(), oldBytes);
    QVERIFY(context->frontend->contains(item->key));
    QVERIFY(completerNames(context).contains(QStringLiteral("Zacharias Zuletzt")));
    QVERIFY(!completerNames(context).contains(oldName));
}

void TestTreeEditing::renameFailures_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message");
    QTest::newRow("name of another person") << "*" << "Error renaming: cannot move value: key already exists";
    // Over 159 UTF-8 bytes, the base32 file name is over 255 bytes.
    const QString longName(170, QLatin1Char('n'));
    QTest::newRow("file name too long") << longName
                                        << "Error renaming: Error writing object file person/" + toBase32(longName)
            + ": File name too long";
}

void TestTreeEditing::renameFailures()
{
    QFETCH(QString, newName);
    QFETCH(QString, message);
    QTreeWidgetItem *persons = root(QStringLiteral("Persons"));
    auto *item = dynamic_cast<ObjectItem *>(persons->child(0));
    const QString oldName = item->text(0);
    const QByteArray oldKey = item->key;
    if (newName == QLatin1String("*"))
        newName = persons->child(1)->text(0);
    const QStringList labels = childLabels(persons);
    const QStringList names = completerNames(context);

    driver->expect(ModalDriver::choose(QStringLiteral("Rename Person")));
    driver->expect(typeName(newName));
    item->contextMenu(QPoint());

    QCOMPARE(status(), message);
    QCOMPARE(statusTimeout(window->statusBar()), 4000);
    QCOMPARE(item->text(0), oldName);
    QCOMPARE(item->key, oldKey);
    QVERIFY2(context->frontend->contains(oldKey), "the store lost the old key");
    QCOMPARE(childLabels(persons), labels);
    QCOMPARE(completerNames(context), names);
    QVERIFY(QFileInfo::exists(sample->file(QStringLiteral("person/") + toBase32(oldName))));
}

void TestTreeEditing::renameToTheSameNameDoesNothing_data()
{
    QTest::addColumn<QString>("typed");   // %1: the current name
    QTest::newRow("as it is") << "%1";
    QTest::newRow("with blanks around") << "  %1 ";
}

void TestTreeEditing::renameToTheSameNameDoesNothing()
{
    QFETCH(QString, typed);
    QTreeWidgetItem *persons = root(QStringLiteral("Persons"));
    auto *item = dynamic_cast<ObjectItem *>(persons->child(0));
    const QString name = item->text(0);
    const QByteArray key = item->key;
    QVERIFY(openForm(item, curspec::LanguageId_en));
    const QStringList titles = tabTitles();
    const QStringList labels = childLabels(persons);
    const QStringList names = completerNames(context);
    const QString file = sample->file(QStringLiteral("person/") + toBase32(name));
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();

    driver->expect(ModalDriver::choose(QStringLiteral("Rename Person")));
    driver->expect(typeName(typed.arg(name)));
    item->contextMenu(QPoint());

    QVERIFY2(status().isEmpty(), qPrintable(status()));
    QCOMPARE(item->text(0), name);
    QCOMPARE(item->key, key);
    QVERIFY2(context->frontend->contains(key), "the store lost the key");
    QCOMPARE(childLabels(persons), labels);
    QCOMPARE(completerNames(context), names);
    QCOMPARE(tabTitles(), titles);
    QFile after(file);
    QVERIFY2(after.open(QIODevice::ReadOnly), "the file is gone");
    QCOMPARE(after.readAll(), bytes);
}

void TestTreeEditing::deleteObject()
{
    QTreeWidgetItem *places = childLabelled(root(QStringLiteral("Locations")), QStringLiteral("Place"));
    auto *item = dynamic_cast<ObjectItem *>(places->child(0));
    const QString name = item->text(0);
    const QByteArray key = item->key;
    const QString file = sample->file(QStringLiteral("location/place/") + toBase32(name));
    const QString word = dynamic_cast<ObjectItem *>(item)->objectWord();

    driver->expect(ModalDriver::choose(QStringLiteral("Delete ") + word));
    driver->expect([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Cancel));
        box->button(QMessageBox::Cancel)->click();
    });
    item->contextMenu(QPoint());
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(places->child(0), item);

    driver->expect(ModalDriver::choose(QStringLiteral("Delete ") + word));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    item->contextMenu(QPoint());
    QCOMPARE(driver->messageBoxes.last(),
             QStringLiteral("Delete ") + word + QStringLiteral("|Do you really want to delete this ") + word + QLatin1Char('?'));
    QVERIFY2(!QFileInfo::exists(file), "the file stays");
    QVERIFY(!context->frontend->contains(key));
    QVERIFY(!childLabels(places).contains(name));
    QVERIFY(!completerNames(context).contains(name));
    QVERIFY2(status().isEmpty(), qPrintable(status()));
}

void TestTreeEditing::failedDeletionKeepsTheItem()
{
    QTreeWidgetItem *intro = root(QStringLiteral("Intro"));
    auto *item = dynamic_cast<ObjectItem *>(intro->child(0));
    const QString name = item->text(0);
    const QString file = sample->file(QStringLiteral("intro/") + toBase32(name));
    // A directory where the file was cannot be removed as a file.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));

    driver->expect(ModalDriver::choose(QStringLiteral("Delete Section")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    item->contextMenu(QPoint());
    QCOMPARE(status(), QStringLiteral("Error deleting: Error removing object file intro/") + toBase32(name)
                           + QStringLiteral(": Is a directory"));
    QCOMPARE(intro->child(0), static_cast<QTreeWidgetItem *>(item));
    QVERIFY(context->frontend->contains(item->key));
    QVERIFY(completerNames(context).contains(name));
}

void TestTreeEditing::addBook()
{
    QTreeWidgetItem *texts = root(QStringLiteral("Texts"));
    auto *item = dynamic_cast<BaseItem *>(texts);
    driver->expect(ModalDriver::choose(QStringLiteral("Add Book")));
    driver->expect([](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->intValue(), 1);
        QCOMPARE(dialog->intMinimum(), 1);
        QCOMPARE(dialog->intMaximum(), 2147483647);
        dialog->setIntValue(1);
        dialog->accept();
    });
    item->contextMenu(QPoint());
    QCOMPARE(status(), QStringLiteral("Book Number \"1\" already exists"));

    driver->expect(ModalDriver::choose(QStringLiteral("Add Book")));
    driver->expect([](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        dialog->setIntValue(12);
        dialog->accept();
    });
    item->contextMenu(QPoint());
    QCOMPARE(childLabels(texts), (QStringList{"Liber I", "Liber II", "Liber XII"}));
    QVERIFY2(!QFileInfo::exists(sample->file(QStringLiteral("letter/12"))), "a book without letters is written");
}

void TestTreeEditing::addAndDeleteLetter()
{
    QTreeWidgetItem *book = childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber II"));
    auto *bookItem = dynamic_cast<BookItem *>(book);
    const QString bookDir = sample->file(QStringLiteral("letter/2/"));

    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(QStringLiteral("1"), QStringLiteral("x")));
    bookItem->contextMenu(QPoint());
    QCOMPARE(status(), QStringLiteral("Letter already exists"));

    // Neither is a number, so both ask for letter 1, which exists.
    for (const QString &number : {QStringLiteral(" 2 0 "), QStringLiteral("-3")}) {
        window->statusBar()->clearMessage();
        driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
        driver->expect(fillLetter(number, QStringLiteral("Prima linea\n\nTertia")));
        bookItem->contextMenu(QPoint());
        QCOMPARE(status(), QStringLiteral("Letter already exists"));
        QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 2", "Epistula 3"}));
    }
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(QStringLiteral("20"), QStringLiteral("Prima linea\n\nTertia")));
    bookItem->contextMenu(QPoint());

    QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 2", "Epistula 3", "Epistula 20"}));
    QStringList files = QDir(bookDir + QStringLiteral("20")).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, (QStringList{"content", "hist-comment", "location-ref", "metadata", "paragraph-ref",
                                 "person-ref", "phil-comment", "translation"}));
    QFile content(bookDir + QStringLiteral("20/content"));
    QVERIFY(content.open(QIODevice::ReadOnly));
    QCOMPARE(content.readAll(), QByteArray("Prima linea\n\nTertia\n"));

    window->statusBar()->clearMessage();
    auto *letter = dynamic_cast<BaseItem *>(childLabelled(book, QStringLiteral("Epistula 20")));
    driver->expect(ModalDriver::choose(QStringLiteral("Delete Letter")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    letter->contextMenu(QPoint());
    QCOMPARE(driver->messageBoxes.last(), QStringLiteral("Delete Letter|Do you really want to delete this Letter?"));
    QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 2", "Epistula 3"}));
    QVERIFY2(!QFileInfo::exists(bookDir + QStringLiteral("20")), "the letter's directory stays");
    QVERIFY2(status().isEmpty(), qPrintable(status()));
}

void TestTreeEditing::newLetterKeepsItsText_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no-break space kept")
        << QString::fromUtf8("12\u00A0März 1791") << QByteArray("12\xC2\xA0M\xC3\xA4rz 1791\n");
    QTest::newRow("line separator breaks the line")
        << QString::fromUtf8("Prima\u2028Secunda") << QByteArray("Prima\nSecunda\n");
    QTest::newRow("paragraph separator breaks the line")
        << QString::fromUtf8("Prima\u2029Secunda") << QByteArray("Prima\nSecunda\n");
    QTest::newRow("both in one text")
        << QString::fromUtf8("a\u00A0b\u2028\u00A0c") << QByteArray("a\xC2\xA0" "b\n\xC2\xA0" "c\n");
}

void TestTreeEditing::newLetterKeepsItsText()
{
    QFETCH(QString, content);
    QFETCH(QByteArray, file);
    auto *book = dynamic_cast<BookItem *>(childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber II")));
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(QStringLiteral("20"), content));
    book->contextMenu(QPoint());
    QFile written(sample->file(QStringLiteral("letter/2/20/content")));
    QVERIFY2(written.open(QIODevice::ReadOnly), "the new letter has no content file");
    QCOMPARE(written.readAll(), file);
}

// Tab leads from the number through the content to the buttons, never from
// the number straight to OK, and the content field takes no Tab character.
void TestTreeEditing::newLetterTabOrder()
{
    LetterInitDialog dialog(nullptr);
    QMap<QWidget *, QString> names{{dialog.numberEdit, "number"}, {dialog.contentEdit, "content"}};
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        names.insert(button, button->text());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QStringList chain{names.value(QApplication::focusWidget(), "(other)")};
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain << names.value(QApplication::focusWidget(), "(other)");
    }
    QCOMPARE(chain, (QStringList{"number", "content", "OK", "Cancel", "number"}));
    QVERIFY2(dialog.contentEdit->toPlainText().isEmpty(), "Tab went into the content");
}

void TestTreeEditing::renameRetitlesOpenForms()
{
    auto *item = dynamic_cast<ObjectItem *>(root(QStringLiteral("Persons"))->child(0));
    QVERIFY(openForm(item, curspec::LanguageId_en));
    QVERIFY(openForm(item, curspec::LanguageId_de));
    driver->expect(ModalDriver::choose(QStringLiteral("Rename Person")));
    driver->expect(typeName(QStringLiteral("Zoe Neu")));
    item->contextMenu(QPoint());
    QCOMPARE(tabTitles(), (QStringList{"Zoe Neu - en", "Zoe Neu - de"}));
}

// The reference goes before the forms close, so an unsaved edit of the
// deleted object is dropped and its file is not written again; a search row
// of it then opens nothing.
void TestTreeEditing::deletionDropsUnsavedEditsAndSearchRows()
{
    auto *item = dynamic_cast<ObjectItem *>(root(QStringLiteral("Persons"))->child(0));
    const QString name = item->text(0);
    const QString file = sample->file(QStringLiteral("person/") + toBase32(name));
    EditForm *form = openForm(item, curspec::LanguageId_en);
    QVERIFY(form);
    QTest::keyClicks(form->findChild<LineEdit *>(), QStringLiteral("Quokka"));
    QVERIFY2(form->isUnsaved(), "typing did not mark the form unsaved");
    const auto whenFormGoes = fileWhenDestroyed(form, file);
    auto *search = new SearchForm(context, window->openCentralWidget());
    search->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(name);
    search->search();
    auto *table = search->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QVERIFY2(table->rowCount() > 0, "the search found nothing to click");

    driver->expect(ModalDriver::choose(QStringLiteral("Delete Person")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    item->contextMenu(QPoint());
    QCOMPARE(context->tabWidget->count(), 0);
    QCOMPARE(*whenFormGoes, noFile);
    QVERIFY2(!QFileInfo::exists(file), "the deleted person's file was written again");

    search->itemDoubleClicked(table->item(0, 0));
    QCOMPARE(context->tabWidget->count(), 0);
    QVERIFY2(status().isEmpty(), qPrintable(status()));
}

// The letter's forms are committed before its files go: the edit reaches
// the files, which the removal then deletes with the rest of the letter.
void TestTreeEditing::deletingALetterWritesItsFormsFirst()
{
    QTreeWidgetItem *book = childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber I"));
    QTreeWidgetItem *letter = childLabelled(book, QStringLiteral("Epistula 2"));
    EditForm *form = openForm(letter, curspec::LanguageId_de);
    QVERIFY(form);
    auto *translation = form->findChild<QTabWidget *>()->widget(0)->findChild<TextEdit *>();
    QVERIFY(translation);
    translation->appendPlainText(QStringLiteral("Nachtrag"));
    QVERIFY2(form->isUnsaved(), "typing did not mark the form unsaved");
    // What the letter's translation file held when the letter left the
    // book's listing, its first step on disk.
    QByteArray written = "(not removed)";
    directoryStore(context)->afterDiskStep = [&] {
        if (written != "(not removed)")
            return;
        const QDir bookDir(sample->file(QStringLiteral("letter/1")));
        const QStringList removed = bookDir.entryList({QStringLiteral(".quodex-*")}, QDir::Dirs | QDir::Hidden);
        QFile file(bookDir.filePath(removed.value(0) + QStringLiteral("/translation")));
        written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    };

    driver->expect(ModalDriver::choose(QStringLiteral("Delete Letter")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    dynamic_cast<BaseItem *>(letter)->contextMenu(QPoint());
    directoryStore(context)->afterDiskStep = nullptr;
    QCOMPARE(context->tabWidget->count(), 0);
    QVERIFY2(written.contains("[de]:\n") && written.contains("\tNachtrag\n"),
             qPrintable("when the letter was removed, its translation file held: " + QString::fromUtf8(written)));
    QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 3"}));
    QVERIFY2(!QFileInfo::exists(sample->file(QStringLiteral("letter/1/2"))), "the letter's files stay");
    QVERIFY2(status().isEmpty(), qPrintable(status()));
}

// An add whose files cannot be written takes back what it stored: the retry
// meets the same cause, not a name in use, and succeeds once it is gone.
void TestTreeEditing::failedAddLeavesNoPhantom()
{
    auto *persons = dynamic_cast<BaseItem *>(root(QStringLiteral("Persons")));
    const QStringList people = childLabels(root(QStringLiteral("Persons")));
    const QString longName(170, QLatin1Char('n'));
    const QString tooLong = QStringLiteral("Error creating: Error writing object file person/") + toBase32(longName)
        + QStringLiteral(": File name too long");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        window->statusBar()->clearMessage();
        driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
        driver->expect(typeName(longName));
        persons->contextMenu(QPoint());
        QCOMPARE(status(), tooLong);
    }
    QCOMPARE(childLabels(root(QStringLiteral("Persons"))), people);

    // A plain file stands where the letter's directory goes.
    auto *book = dynamic_cast<BookItem *>(childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber II")));
    QVERIFY(sample->write(QStringLiteral("letter/2/9"), "in the way"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        window->statusBar()->clearMessage();
        driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
        driver->expect(fillLetter(QStringLiteral("9"), QStringLiteral("Nona")));
        book->contextMenu(QPoint());
        QVERIFY2(status().startsWith(QStringLiteral("Error creating: Error ")), qPrintable(status()));
    }
    QVERIFY(QFile::remove(sample->file(QStringLiteral("letter/2/9"))));
    window->statusBar()->clearMessage();
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(QStringLiteral("9"), QStringLiteral("Nona")));
    book->contextMenu(QPoint());
    QVERIFY2(status().isEmpty(), qPrintable(status()));
    QVERIFY(childLabels(book).contains(QStringLiteral("Epistula 9")));
    QFile content(sample->file(QStringLiteral("letter/2/9/content")));
    QVERIFY(content.open(QIODevice::ReadOnly));
    QCOMPARE(content.readAll(), QByteArray("Nona\n"));
}

void TestTreeEditing::letterDeletionIsAllOrNothing()
{
    QTreeWidgetItem *book = childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber I"));
    auto *letter = dynamic_cast<BaseItem *>(childLabelled(book, QStringLiteral("Epistula 2")));
    const QString letterDir = sample->file(QStringLiteral("letter/1/2"));
    const QStringList files = QDir(letterDir).entryList(QDir::Files);
    QVERIFY(openForm(childLabelled(book, QStringLiteral("Epistula 2")), curspec::LanguageId_en));

    // The first step fails: nothing changes.
    FileSync::failSyncAfter(1);
    driver->expect(ModalDriver::choose(QStringLiteral("Delete Letter")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    letter->contextMenu(QPoint());
    FileSync::failSyncAfter(0);
    QVERIFY2(status().startsWith(QStringLiteral("Error deleting: Error removing letter file letter/1/2")), qPrintable(status()));
    QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 2", "Epistula 3"}));
    QCOMPARE(context->tabWidget->count(), 1);
    QCOMPARE(QDir(letterDir).entryList(QDir::Files), files);

    // A directory another program put into the letter, even under a letter
    // file's name, is not the letter's: the deletion is refused, naming it.
    QVERIFY(QFile::remove(letterDir + QStringLiteral("/content")));
    QVERIFY(QDir().mkpath(letterDir + QStringLiteral("/content/locked")));
    window->statusBar()->clearMessage();
    driver->expect(ModalDriver::choose(QStringLiteral("Delete Letter")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    letter->contextMenu(QPoint());
    QCOMPARE(status(), QStringLiteral("Error deleting: Error removing letter file letter/1/2: holds files that are not "
                                      "the letter's: letter/1/2/content"));
    QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 2", "Epistula 3"}));
    QCOMPARE(context->tabWidget->count(), 1);
    QVERIFY(QFileInfo::exists(letterDir + QStringLiteral("/content/locked")));

    // Without it, the letter goes whole, and a reload agrees.
    QVERIFY(QDir(letterDir + QStringLiteral("/content")).removeRecursively());
    window->statusBar()->clearMessage();
    driver->expect(ModalDriver::choose(QStringLiteral("Delete Letter")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    letter->contextMenu(QPoint());
    QVERIFY2(status().isEmpty(), qPrintable(status()));
    QCOMPARE(childLabels(book), (QStringList{"Epistula 1", "Epistula 3"}));
    QCOMPARE(context->tabWidget->count(), 0);
    QVERIFY(!QFileInfo::exists(letterDir));

    window.reset();
    window = std::make_unique<MainWindow>();
    QVERIFY2(window->openCentralWidget(), qPrintable(status()));
    context = window->openCentralWidget()->editorContext();
    QCOMPARE(childLabels(childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber I"))),
             (QStringList{"Epistula 1", "Epistula 3"}));
}

namespace {

// Returns what is wrong with the completer of `context`, empty when nothing
// is: every object item's own row with its name, no other row, rows sorted.
QString completerMismatch(EditorContext *context)
{
    const QAbstractItemModel *model = context->completer->model();
    int objects = 0;
    for (QTreeWidgetItemIterator it(context->treeWidget); *it; ++it) {
        const auto *object = dynamic_cast<const ObjectItem *>(*it);
        if (!object)
            continue;
        ++objects;
        if (object->completerItem->model() != model || object->completerItem->text() != object->text(0))
            return QStringLiteral("no row named ") + object->text(0);
    }
    if (model->rowCount() != objects)
        return QStringLiteral("%1 rows for %2 objects").arg(model->rowCount()).arg(objects);
    const QStringList names = completerNames(context);
    for (int row = 1; row < names.size(); ++row) {
        if (names[row] < names[row - 1])
            return names[row - 1] + QStringLiteral(" before ") + names[row];
    }
    return QString();
}

} // namespace

void TestTreeEditing::completerStaysSortedAndComplete()
{
    QVERIFY2(completerMismatch(context).isEmpty(), qPrintable(completerMismatch(context)));
    QTreeWidgetItem *places = childLabelled(root(QStringLiteral("Locations")), QStringLiteral("Place"));
    const QString placeName = places->child(0)->text(0);
    const QString sectionName = root(QStringLiteral("Intro"))->child(0)->text(0);
    auto *persons = dynamic_cast<BaseItem *>(root(QStringLiteral("Persons")));

    // A person renamed to a place's name, then one added under a section's.
    driver->expect(ModalDriver::choose(QStringLiteral("Rename Person")));
    driver->expect(typeName(placeName));
    dynamic_cast<BaseItem *>(persons->child(persons->childCount() - 1))->contextMenu(QPoint());
    QVERIFY2(completerMismatch(context).isEmpty(), qPrintable(QStringLiteral("after the rename: ") + completerMismatch(context)));
    QCOMPARE(completerNames(context).count(placeName), 2);
    driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
    driver->expect(typeName(sectionName));
    persons->contextMenu(QPoint());
    QVERIFY2(completerMismatch(context).isEmpty(), qPrintable(QStringLiteral("after the add: ") + completerMismatch(context)));
    QCOMPARE(completerNames(context).count(sectionName), 2);

    driver->expect(ModalDriver::choose(QStringLiteral("Delete Place")));
    driver->expect(ModalDriver::press(QMessageBox::Ok));
    dynamic_cast<BaseItem *>(places->child(0))->contextMenu(QPoint());
    QVERIFY2(completerMismatch(context).isEmpty(), qPrintable(QStringLiteral("after the delete: ") + completerMismatch(context)));
    QCOMPARE(completerNames(context).count(placeName), 1);
    QVERIFY2(status().isEmpty(), qPrintable(status()));
}

QUODEX_WIDGET_TEST_MAIN(TestTreeEditing)
#include "tst_treeediting.moc"
