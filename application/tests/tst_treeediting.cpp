// Adding, renaming and deleting objects, books and letters through the
// tree's context menus of a real main window on a copy of the sample
// edition: the menus' texts, the questions, what reaches the store, the
// files and the tree, and every refusal and failure in the status bar.
#include "base32.h"
#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "editors/documenttext.h"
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
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QCompleter>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QStandardItemModel>
#include <QScreen>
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

// An answer that records what a name dialog shows, "<label>|<text>", in
// `seen`, then types `answer` and accepts it; a null `answer` cancels.
ModalDriver::Answer seeName(QStringList *seen, const QString &answer)
{
    return [seen, answer](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        *seen << dialog->labelText() + QLatin1Char('|') + dialog->textValue();
        if (answer.isNull()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(answer);
        dialog->accept();
    };
}

// What a new-letter dialog showed when it came back after a refusal.
struct LetterSeen
{
    QString number;
    QString content;
    QString refusal; // empty when the refusal was not shown
    QString status;
};

// An answer that records in `seen` what a new-letter dialog shows and the
// status bar of `window` holds, then lets `change` do what the user does
// next and accepts the dialog; a null `change` cancels it.
ModalDriver::Answer seeLetter(LetterSeen *seen, QMainWindow *window,
                              const std::function<void(LetterInitDialog *)> &change)
{
    return [seen, window, change](QWidget *modal) {
        auto *dialog = qobject_cast<LetterInitDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen->number = dialog->numberEdit->text();
        seen->content = documentText(dialog->contentEdit->document());
        seen->refusal = dialog->refusalLabel->isVisibleTo(dialog) ? dialog->refusalLabel->text() : QString();
        seen->status = window->statusBar()->currentMessage();
        if (!change) {
            dialog->reject();
            return;
        }
        change(dialog);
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
    void nameDialogShowsItsTitleWhole_data();
    void nameDialogShowsItsTitleWhole();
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
    void refusedNameIsOfferedAgain_data();
    void refusedNameIsOfferedAgain();
    void refusedLetterComesBackAsTyped_data();
    void refusedLetterComesBackAsTyped();
    void newLetterTakesPlainTextOnly();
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

    // The refused name comes back as typed, with the notice; Cancel ends it.
    const QString notice = QStringLiteral("Person \"") + before.first() + QStringLiteral("\" already exists");
    const QString typed = QStringLiteral(" ") + before.first() + QStringLiteral("  ");
    QStringList seen;
    driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
    driver->expect(typeName(typed));
    driver->expect(seeName(&seen, QString()));
    item->contextMenu(QPoint());
    QCOMPARE(seen, QStringList{notice + QStringLiteral("\nName:|") + typed});
    QCOMPARE(status(), notice);
    QCOMPARE(statusTimeout(window->statusBar()), 4000);
    QCOMPARE(childLabels(persons), before);
    QCOMPARE(context->frontend->count(), entries);
}

void TestTreeEditing::nameDialogShowsItsTitleWhole_data()
{
    QTest::addColumn<QString>("rootLabel");
    QTest::addColumn<bool>("onChild");   // the entry of the root's first child, else of the root
    QTest::addColumn<QString>("entry");
    QTest::newRow("rename person") << "Persons" << true << "Rename Person";
    QTest::newRow("add phil. comment") << "Philological Comments" << false << "Add Philological Comment";
    QTest::newRow("rename phil. comment") << "Philological Comments" << true << "Rename Philological Comment";
}

// The name dialog is titled with its menu entry and is wide enough for a
// title bar to show that title whole, inside the screen.
void TestTreeEditing::nameDialogShowsItsTitleWhole()
{
    QFETCH(QString, rootLabel);
    QFETCH(bool, onChild);
    QFETCH(QString, entry);
    QTreeWidgetItem *item = root(rootLabel);
    if (onChild)
        item = item->child(0);
    QString title;
    int needed = 0;
    QRect opened;
    QRect screen;
    driver->expect(ModalDriver::choose(entry));
    driver->expect([&](QWidget *modal) {
        title = modal->windowTitle();
        QFont bold = modal->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // The title in bold beside the icon and three buttons, squares of
        // at least the font's height.
        needed = metrics.horizontalAdvance(title) + 4 * metrics.height();
        opened = modal->frameGeometry();
        screen = modal->screen()->availableGeometry();
        modal->close();
    });
    dynamic_cast<BaseItem *>(item)->contextMenu(QPoint());
    QVERIFY(driver->allAnswered());
    QCOMPARE(title, entry);
    QVERIFY2(opened.width() >= needed, qPrintable(QStringLiteral("the dialog is %1 px wide, its title needs %2 px")
                                                      .arg(opened.width()).arg(needed)));
    QVERIFY2(screen.contains(opened), "the dialog opens beyond the screen");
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
    // Over 159 UTF-8 bytes, the base32 file name is over 255 bytes: refused
    // before the store is asked.
    QTest::newRow("file name too long")
        << QString(170, QLatin1Char('n'))
        << "Name too long: only the first 159 of its 170 characters fit in a file name";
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

    QStringList seen;
    driver->expect(ModalDriver::choose(QStringLiteral("Rename Person")));
    driver->expect(typeName(newName));
    driver->expect(seeName(&seen, QString()));
    item->contextMenu(QPoint());

    QCOMPARE(seen, QStringList{message + QStringLiteral("\nName:|") + newName});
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
             QStringLiteral("Delete ") + word + QStringLiteral("|Do you really want to delete this ") + word
                 + QStringLiteral(" \"") + name + QStringLiteral("\"?"));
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
                           + QStringLiteral(" (\"") + name + QStringLiteral("\"): Is a directory"));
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

    LetterSeen seen;
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(QStringLiteral("1"), QStringLiteral("x")));
    driver->expect(seeLetter(&seen, window.get(), nullptr));
    bookItem->contextMenu(QPoint());
    QCOMPARE(status(), QStringLiteral("Letter already exists: number 1 is taken in this book"));
    QCOMPARE(statusTimeout(window->statusBar()), 4000);

    // Neither is a number, so both ask for letter 1, which exists.
    for (const QString &number : {QStringLiteral(" 2 0 "), QStringLiteral("-3")}) {
        window->statusBar()->clearMessage();
        driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
        driver->expect(fillLetter(number, QStringLiteral("Prima linea\n\nTertia")));
        driver->expect(seeLetter(&seen, window.get(), nullptr));
        bookItem->contextMenu(QPoint());
        QCOMPARE(status(), QStringLiteral("Letter already exists: number 1 is taken in this book (\"") + number
                               + QStringLiteral("\" counts as 1: letter numbers run from 1 to 2147483647)"));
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
    QCOMPARE(driver->messageBoxes.last(),
             QStringLiteral("Delete Letter|Do you really want to delete this Letter \"Liber II, Epistula 20\"?"));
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

void TestTreeEditing::refusedNameIsOfferedAgain_data()
{
    const QString alpha(QChar(0x03B1));
    QTest::addColumn<QString>("entry");    // on the persons root, the first person or the miscellaneous group
    QTest::addColumn<QString>("typed");    // "*": the last person's name
    QTest::addColumn<QString>("obstacle"); // put in the way, %1 the typed name's file; "/" at the end: a directory
    QTest::addColumn<QString>("refusal");  // "*": the last person's name; with an obstacle only its start
    QTest::addColumn<QString>("retry");    // typed into the dialog that comes back, with the obstacle gone
    QTest::addColumn<QString>("folder");   // of the retried name's file
    QTest::newRow("add, name in use") << "Add Person" << "  * " << "" << "Person \"*\" already exists"
                                      << "Zeno Novus" << "person";
    QTest::newRow("add, 160 ascii bytes")
        << "Add Person" << QString(160, QLatin1Char('a')) << ""
        << "Name too long: only the first 159 of its 160 characters fit in a file name"
        << QString(159, QLatin1Char('a')) << "person";
    QTest::newRow("add, 80 greek letters")
        << "Add Person" << alpha.repeated(80) << ""
        << "Name too long: only the first 79 of its 80 characters fit in a file name" << alpha.repeated(79) << "person";
    QTest::newRow("add, a directory at the file") << "Add Person" << "Zeno Novus" << "person/%1/"
                                                   << "Error creating: " << "Zeno Novus" << "person";
    QTest::newRow("add, a file at the type's directory")
        << "Add Miscellaneous" << "Zeno Novus" << "hist-comment/misc" << "Error creating: " << "Zeno Novus"
        << "hist-comment/misc";
    QTest::newRow("rename, name in use") << "Rename Person" << "*" << ""
                                         << "Error renaming: cannot move value: key already exists" << "Zeno Novus"
                                         << "person";
    QTest::newRow("rename, 80 greek letters")
        << "Rename Person" << alpha.repeated(80) << ""
        << "Name too long: only the first 79 of its 80 characters fit in a file name" << "Zeno Novus" << "person";
    QTest::newRow("rename, a directory at the file") << "Rename Person" << "Zeno Novus" << "person/%1/"
                                                      << "Error renaming: " << "Zeno Novus" << "person";
}

// A refused name comes back in its dialog exactly as typed, with the
// refusal above "Name:" and in the status bar, nothing stored; the name
// typed there then goes through.
void TestTreeEditing::refusedNameIsOfferedAgain()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, obstacle);
    QFETCH(QString, refusal);
    QFETCH(QString, retry);
    QFETCH(QString, folder);
    QTreeWidgetItem *persons = root(QStringLiteral("Persons"));
    const QString lastPerson = persons->child(persons->childCount() - 1)->text(0);
    typed.replace(QLatin1Char('*'), lastPerson);
    refusal.replace(QLatin1Char('*'), lastPerson);
    QTreeWidgetItem *item = persons;
    QString initial;
    if (entry == QLatin1String("Rename Person")) {
        item = persons->child(0);
        initial = item->text(0);
    } else if (entry == QLatin1String("Add Miscellaneous")) {
        item = childLabelled(root(QStringLiteral("Historical Comments")), QStringLiteral("Miscellaneous"));
    }
    QTreeWidgetItem *parent = item == persons->child(0) ? persons : item;
    QString shownObstacle = obstacle.arg(toBase32(typed.simplified()));
    const QString obstaclePath = sample->file(shownObstacle);
    if (shownObstacle.endsWith(QLatin1Char('/')))
        shownObstacle.chop(1);
    if (obstacle.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(obstaclePath + QStringLiteral("inside")));
    else if (!obstacle.isEmpty())
        QVERIFY(sample->write(obstacle, "in the way"));
    const int entries = context->frontend->count();

    QStringList seen;
    QString statusThen;
    int entriesThen = -1;
    driver->expect(ModalDriver::choose(entry));
    driver->expect(seeName(&seen, typed));
    driver->expect([&](QWidget *modal) {
        statusThen = status();
        entriesThen = context->frontend->count();
        if (obstacle.endsWith(QLatin1Char('/')))
            QDir(obstaclePath).removeRecursively();
        else if (!obstacle.isEmpty())
            QFile::remove(obstaclePath);
        seeName(&seen, retry)(modal);
    });
    dynamic_cast<BaseItem *>(item)->contextMenu(QPoint());

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0], QStringLiteral("Name:|") + initial);
    QCOMPARE(statusThen, seen[1].section(QStringLiteral("\nName:|"), 0, 0));
    if (obstacle.isEmpty()) {
        QCOMPARE(seen[1], refusal + QStringLiteral("\nName:|") + typed);
    } else {
        QVERIFY2(seen[1].startsWith(refusal) && seen[1].endsWith(QStringLiteral("\nName:|") + typed),
                 qPrintable(seen[1]));
        QVERIFY2(seen[1].contains(shownObstacle),
                 qPrintable(QStringLiteral("the refusal does not name the obstacle: ") + seen[1]));
    }
    QCOMPARE(entriesThen, entries);
    QVERIFY2(childLabelled(parent, retry), qPrintable(QStringLiteral("not in the tree: ") + retry));
    QVERIFY2(QFileInfo(sample->file(folder + QLatin1Char('/') + toBase32(retry))).isFile(),
             qPrintable(QStringLiteral("no file for ") + retry));
    if (!initial.isEmpty())
        QVERIFY2(!childLabelled(parent, initial), "the old name stays");
}

void TestTreeEditing::refusedLetterComesBackAsTyped_data()
{
    QStringList transcription;
    for (int line = 1; line <= 3000; ++line)
        transcription << (line % 7 == 0 ? QString() : QStringLiteral("  linea %1\tverba  ").arg(line));
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("obstacle"); // a file where letter 9 of the book goes, when set
    QTest::addColumn<QString>("refusal");  // with an obstacle only its start
    const QString taken = QStringLiteral("Letter already exists: number 1 is taken in this book");
    QTest::newRow("taken") << "1" << transcription.join(QLatin1Char('\n')) << "" << taken;
    QTest::newRow("taken, blanks around") << " 1 " << QStringLiteral("Prima\n\nTertia\n") << "" << taken;
    QTest::newRow("not a number") << "abc" << QStringLiteral("Prima") << ""
                                  << taken + " (\"abc\" counts as 1: letter numbers run from 1 to 2147483647)";
    QTest::newRow("negative") << "-3" << QStringLiteral("Prima") << ""
                              << taken + " (\"-3\" counts as 1: letter numbers run from 1 to 2147483647)";
    QTest::newRow("beyond the numbers") << "3000000000 and more text" << QStringLiteral("Prima") << ""
                                        << taken + QString::fromUtf8(" (\"3000000000 and more \u2026\" counts as 1: "
                                                                     "letter numbers run from 1 to 2147483647)");
    QTest::newRow("a file where the letter goes")
        << "9" << transcription.join(QLatin1Char('\n')) << "letter/2/9" << "Error creating: Error ";
}

// A letter that cannot be created brings its dialog back with the number
// and the content as typed and the refusal shown above them; changing what
// the refusal names then creates the letter with that very content.
void TestTreeEditing::refusedLetterComesBackAsTyped()
{
    QFETCH(QString, number);
    QFETCH(QString, content);
    QFETCH(QString, obstacle);
    QFETCH(QString, refusal);
    auto *book = dynamic_cast<BookItem *>(childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber II")));
    if (!obstacle.isEmpty())
        QVERIFY(sample->write(obstacle, "in the way"));
    const QStringList letters = childLabels(book);
    const int entries = context->frontend->count();

    LetterSeen seen;
    int entriesThen = -1;
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(number, content));
    driver->expect(seeLetter(&seen, window.get(), [&](LetterInitDialog *dialog) {
        entriesThen = context->frontend->count();
        if (obstacle.isEmpty())
            dialog->numberEdit->setText(QStringLiteral("9"));
        else
            QFile::remove(sample->file(obstacle));
    }));
    book->contextMenu(QPoint());

    QCOMPARE(seen.number, number);
    QVERIFY2(seen.content == content, "the content did not come back as typed");
    if (obstacle.isEmpty())
        QCOMPARE(seen.refusal, refusal);
    else
        QVERIFY2(seen.refusal.startsWith(refusal) && seen.refusal.contains(QStringLiteral("letter/2/9")),
                 qPrintable(seen.refusal));
    QCOMPARE(seen.status, seen.refusal);
    QCOMPARE(entriesThen, entries);
    QCOMPARE(childLabels(book), QStringList(letters) << QStringLiteral("Epistula 9"));
    QFile written(sample->file(QStringLiteral("letter/2/9/content")));
    QVERIFY2(written.open(QIODevice::ReadOnly), "the letter has no content file");
    QVERIFY2(written.readAll() == content.toUtf8() + '\n', "the content file differs from the text typed");
}

// Pasted rich text (bold, a bullet list, paragraph gaps) arrives as its
// plain text: the field shows no formatting, and the letter's lines are the
// lines it shows.
void TestTreeEditing::newLetterTakesPlainTextOnly()
{
    const QString plain = QStringLiteral("Titulus\n\n\u2022 unum\n\u2022 duo\n\nUltima pars");
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p><b>Titulus</b></p><ul><li>unum</li><li>duo</li></ul><p>Ultima pars</p>"));
    mime->setText(plain);
    QApplication::clipboard()->setMimeData(mime);
    auto *book = dynamic_cast<BookItem *>(childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber II")));
    QStringList shown;
    QString formatting;
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect([&](QWidget *modal) {
        auto *dialog = qobject_cast<LetterInitDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->numberEdit->setText(QStringLiteral("9"));
        dialog->contentEdit->paste();
        const QTextDocument *document = dialog->contentEdit->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            shown << block.text();
            const QTextBlockFormat format = block.blockFormat();
            if (block.textList() || format.topMargin() > 0 || format.bottomMargin() > 0 || format.indent() > 0)
                formatting += QStringLiteral("a list or a gap at \"") + block.text() + QStringLiteral("\"; ");
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                if (fragment.fragment().charFormat().fontWeight() > QFont::Normal)
                    formatting += QStringLiteral("bold \"") + fragment.fragment().text() + QStringLiteral("\"; ");
            }
        }
        dialog->onAccept();
    });
    book->contextMenu(QPoint());

    QVERIFY2(formatting.isEmpty(), qPrintable(formatting));
    QCOMPARE(shown, plain.split(QLatin1Char('\n')));
    QFile written(sample->file(QStringLiteral("letter/2/9/content")));
    QVERIFY2(written.open(QIODevice::ReadOnly), "the letter has no content file");
    QCOMPARE(QString::fromUtf8(written.readAll()).split(QLatin1Char('\n')), QStringList(shown) << QString());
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

// An add whose files cannot be written takes back what it stored: the
// retry in the dialog that comes back meets the same cause, not a name in
// use, and succeeds once the cause is gone.
void TestTreeEditing::failedAddLeavesNoPhantom()
{
    QStringList statuses;
    // Records the status bar, clears it, runs `step`, then accepts the
    // dialog that came back as it stands.
    const auto retryAfter = [&](const std::function<void()> &step) -> ModalDriver::Answer {
        return [&statuses, this, step](QWidget *modal) {
            statuses << status();
            window->statusBar()->clearMessage();
            step();
            if (auto *letter = qobject_cast<LetterInitDialog *>(modal))
                letter->onAccept();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->accept();
        };
    };
    const auto nothing = [] {};

    // A directory stands where the person's file goes.
    QTreeWidgetItem *persons = root(QStringLiteral("Persons"));
    const QStringList people = childLabels(persons);
    const QString name = QStringLiteral("Nemo Obstat");
    const QString file = sample->file(QStringLiteral("person/") + toBase32(name));
    QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
    driver->expect(ModalDriver::choose(QStringLiteral("Add Person")));
    driver->expect(typeName(name));
    driver->expect(retryAfter(nothing));
    driver->expect(retryAfter([&] { QDir(file).removeRecursively(); }));
    dynamic_cast<BaseItem *>(persons)->contextMenu(QPoint());
    QCOMPARE(statuses.size(), 2);
    QVERIFY2(statuses[0].startsWith(QStringLiteral("Error creating: ")), qPrintable(statuses[0]));
    QCOMPARE(statuses[1], statuses[0]);
    QVERIFY2(status().isEmpty(), qPrintable(status()));
    QCOMPARE(childLabels(persons).size(), people.size() + 1);
    QVERIFY(childLabels(persons).contains(name));
    QVERIFY2(QFileInfo(file).isFile(), "the person's file was not written");

    // A plain file stands where the letter's directory goes.
    statuses.clear();
    auto *book = dynamic_cast<BookItem *>(childLabelled(root(QStringLiteral("Texts")), QStringLiteral("Liber II")));
    QVERIFY(sample->write(QStringLiteral("letter/2/9"), "in the way"));
    driver->expect(ModalDriver::choose(QStringLiteral("Add Letter")));
    driver->expect(fillLetter(QStringLiteral("9"), QStringLiteral("Nona")));
    driver->expect(retryAfter(nothing));
    driver->expect(retryAfter([&] { QFile::remove(sample->file(QStringLiteral("letter/2/9"))); }));
    book->contextMenu(QPoint());
    QCOMPARE(statuses.size(), 2);
    QVERIFY2(statuses[0].startsWith(QStringLiteral("Error creating: Error ")), qPrintable(statuses[0]));
    QCOMPARE(statuses[1], statuses[0]);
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
