// The main window: its form, start-up with and without a preset directory,
// opening and closing directories, and the close path that commits forms
// and asks before it drops edits that could not be saved.
#include "base32.h"
#include "datadirlock.h"
#include "dirfrontend_v1_0.h"
#include "edition/presetpreload.h"
#include "exception.h"
#include "editors/lineedit.h"
#include "fakeform.h"
#include "filesync.h"
#include "formfixture.h"
#include "forms/editform.h"
#include "modaldriver.h"
#include "shell/centralwidget.h"
#include "shell/directorychooser.h"
#include "shell/mainwindow.h"
#include "testenvironment.h"
#include "tree/dataitem.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives MainWindow as a user would and judges it by its status bar, its open central widget and
// the files on disk. Each test gets fresh settings and its own copy of the sample edition; it
// names a preset before it builds the window, or answers the directory chooser and triggers the
// open action. Fake forms record commits, writes and deletion in a log that outlives them. Answers
// to modal windows are queued before the action that raises them. The helper types change state of
// the process or the disk and undo it in their destructors, so scopes and declaration order
// matter.
const QString presetOpened = QStringLiteral("Preset directory opened, this can be changed in Settings");
const QString presetInvalid = QStringLiteral("Preset directory not valid (maybe wrong project), this can be changed in Settings");

// findChild gives null for a name the form does not have, and callers use the result unchecked, so
// `name` must be the object name of an existing action.
QAction *action(MainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

// Answers the directory chooser with `dir` while it lives.
struct ChooserAnswer
{
    // An empty `dir` plays the cancelled chooser. The string is captured by value, so the caller's
    // copy need not live on.
    explicit ChooserAnswer(const QString &dir)
    {
        DirectoryChooser::setOverride([dir](QWidget *, const QString &, const QString &) { return dir; });
    }
    // Clears the override instead of bringing back an earlier one, so two answers should not
    // overlap.
    ~ChooserAnswer() { DirectoryChooser::setOverride({}); }
};

// While it lives, the system answers whether a file may be written for an
// ordinary user who owns `tree`. Permission bits refuse the superuser
// nothing, so a test run as root asks access(2) through the real user id,
// the one access(2) judges by, while the effective id still reads and
// writes everything.
class OrdinaryUser
{
public:
    explicit OrdinaryUser(const QString &tree)
    {
        // An ordinary user is already judged by the permission bits. Both flags stay false then:
        // isActive gives true and the destructor has nothing to undo.
        if (::geteuid() != 0)
            return;
        const uid_t nobody = 65534;
        // The tree must belong to the new user, or the bits for others would apply and even the
        // untouched edition would count as read-only. lchown changes a link itself, not the file
        // it points to.
        bool owned = ::lchown(QFile::encodeName(tree).constData(), nobody, nobody) == 0;
        QDirIterator entries(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        // Stops at the first entry that cannot be handed over; `owned` is false then, the user id
        // stays as it was and isActive gives false.
        while (owned && entries.hasNext())
            owned = ::lchown(QFile::encodeName(entries.next()).constData(), nobody, nobody) == 0;
        // The -1 leaves the effective id alone. As that stays root, the destructor can set the
        // real id back.
        switched = owned && ::setreuid(nobody, uid_t(-1)) == 0;
        failed = !switched;
    }
    ~OrdinaryUser()
    {
        // Going on would let the tests that follow run under the wrong user id, so the program
        // ends here.
        if (switched && ::setreuid(0, uid_t(-1)) != 0)
            qFatal("the test could not become root again");
    }
    // Returns true iff the system judges as an ordinary user now.
    bool isActive() const { return !failed; }

private:
    bool switched = false;
    bool failed = false;
};

// Takes the write permission off `dir` while it lives.
struct ReadOnlyDirectory
{
    explicit ReadOnlyDirectory(const QString &dir) : path(dir)
    {
        // 0555 keeps reading and entering (4 + 1) for everybody and drops writing (2): the
        // directory can still be listed and loaded, but no file can be created or renamed in it.
        changed = ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
    }
    // Sets 0755 whatever the mode was before, so that the files inside can be deleted again when
    // the temporary copy is cleaned up.
    ~ReadOnlyDirectory() { ::chmod(QFile::encodeName(path).constData(), 0755); }
    QString path;
    bool changed = false;
};

// Puts a fake form into the open directory's tabs.
std::shared_ptr<FakeFormLog> addForm(MainWindow &window, bool saves)
{
    // Shared between the form and the test, so the counts can still be read after the tab and its
    // form are deleted.
    auto log = std::make_shared<FakeFormLog>();
    // Needs an open directory: without one openCentralWidget gives null.
    QTabWidget *tabs = window.openCentralWidget()->editorContext()->tabWidget;
    // The key follows the number of tabs: the first form gets 1, the next 2. Keys stay distinct as
    // long as no tab is closed between two calls.
    tabs->addTab(new FakeForm(FormKey{quint64(tabs->count() + 1), 0}, saves, log), QStringLiteral("form"));
    return log;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formHasMenusAndActions();
    void statusTimeoutIsTheTimeAMessageStays();
    void startWithoutPreset();
    void startWithPreset_data();
    void startWithPreset();
    void presetPreloadGoesToItsOpenOnly();
    void readOnlyDirectoryOpensSayingSo_data();
    void readOnlyDirectoryOpensSayingSo();
    void openInvalidKeepsOpenDirectory();
    void openCancelledChangesNothing();
    void openValidReplacesDirectory();
    void openFailingDirectoryLeavesNoneOpen();
    void commandsWithoutDirectoryDoNothing();
    void toolWindowsOpenOneMoreEachTime();
    void settingsRunModally();
    void closingCommitsForms_data();
    void closingCommitsForms();
    void destructorCommitsForms();
    void secondWindowOnOneDirectoryIsRefused();
    void waitCursorWhileOpening_data();
    void waitCursorWhileOpening();
    void failedSaveIsReportedOnceOnClosing_data();
    void failedSaveIsReportedOnceOnClosing();

private:
    std::unique_ptr<SettingsSandbox> settings;
    std::unique_ptr<SampleEdition> sample;
};

// Runs before each data row, not just once for each test, so a marker deleted or an object damaged
// by one row cannot reach the next. A failing check here keeps the test function from running.
void TestMainWindow::init()
{
    settings = std::make_unique<SettingsSandbox>();
    sample = std::make_unique<SampleEdition>();
    QVERIFY2(sample->isValid(), "the sample edition could not be copied");
}

void TestMainWindow::cleanup()
{
    // Taken down in the reverse order of init, so the settings sandbox is still in place while the
    // sample goes.
    sample.reset();
    settings.reset();
}

void TestMainWindow::formHasMenusAndActions()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Quodex - Varimund"));
    QCOMPARE(window.size(), QSize(800, 600));
    QVERIFY2(!window.statusBar()->isSizeGripEnabled(), "the status bar has a size grip");
    // Object name and label are joined into one string, so one comparison covers the name the code
    // looks up, the text the user sees and the order.
    QStringList menus;
    for (QAction *menu : window.menuBar()->actions())
        menus << menu->menu()->objectName() + '=' + menu->text();
    QCOMPARE(menus, QStringList({"menu_File=&File", "menu_Tools=&Tools", "menu_Help=&Help"}));

    QStringList withShortcut;
    // Lists one menu and, on the side, notes the entries that have a shortcut. A submenu is listed
    // under its menu's object name, because the action that opens it is not what the form names.
    auto entries = [&withShortcut](QMenu *menu) {
        QStringList list;
        for (QAction *entry : menu->actions()) {
            if (entry->isSeparator())
                list << QStringLiteral("-");
            else
                list << (entry->menu() ? entry->menu()->objectName() : entry->objectName()) + '=' + entry->text();
            if (!entry->shortcut().isEmpty())
                withShortcut << entry->text();
        }
        return list;
    };
    QCOMPARE(entries(window.findChild<QMenu *>("menu_File")),
             QStringList({"-", "action_Open=&Open...", "action_Close=&Close", "-", "action_Exit=E&xit"}));
    QCOMPARE(entries(window.findChild<QMenu *>("menu_Tools")),
             QStringList({"actionConverter=&Converter", "actionSearch=Search...", "action_Settings=&Settings", "-",
                          "menuDebug=&Debug"}));
    QCOMPARE(entries(window.findChild<QMenu *>("menuDebug")),
             QStringList({"actionDump_Tree_to_Console=Dump &Tree to Console",
                          "actionDump_Backend_to_Console=Dump &Frontend to Console"}));
    QCOMPARE(entries(window.findChild<QMenu *>("menu_Help")), QStringList({"actionAbout=&About Quodex"}));
    // Must come after the last call of `entries`, since each call adds its finds to the list.
    QVERIFY2(withShortcut.isEmpty(), qPrintable("actions with a shortcut: " + withShortcut.join(", ")));
}

// What statusTimeout reads is what the status bar does: a message with a
// time goes after it, one without stays.
void TestMainWindow::statusTimeoutIsTheTimeAMessageStays()
{
    MainWindow window;
    window.showStatus(QStringLiteral("fades"), 50);
    QCOMPARE(statusTimeout(window.statusBar()), 50);
    QTRY_COMPARE(window.statusBar()->currentMessage(), QString());
    window.showStatus(QStringLiteral("fades"), 50);
    // The second message has to cancel the running 50 ms of the first. The wait of 150 ms below is
    // three times as long, so a timer left over would have cleared the text by then.
    window.showStatus(QStringLiteral("stays"), 0);
    QCOMPARE(statusTimeout(window.statusBar()), 0);
    QTest::qWait(150);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("stays"));
}

void TestMainWindow::startWithoutPreset()
{
    MainWindow window;
    QVERIFY2(!window.openCentralWidget(), "a directory opened without a preset");
    QCOMPARE(window.statusBar()->currentMessage(), QString());
}

void TestMainWindow::startWithPreset_data()
{
    QTest::addColumn<QString>("preset");   // relative to the sample copy's folder
    QTest::addColumn<QString>("markerFile");
    QTest::addColumn<QByteArray>("marker");   // "deleted", "directory" in its place, or its bytes
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("timeout");   // 0: until the next message
    QTest::addColumn<bool>("preloaded");  // read from the program's start on, as the program does

    // Every case twice: the window's open must not tell a preload apart.
    const auto row = [](const char *name, const QString &preset, const QString &markerFile, const QByteArray &marker,
                        bool opens, const QString &status, int timeout) {
        // "valid" thus becomes the rows "valid" and "valid, preloaded", with the same expectations
        // for both.
        for (const bool preloaded : {false, true})
            QTest::newRow(qPrintable(QLatin1String(name) + (preloaded ? ", preloaded" : "")))
                << preset << markerFile << marker << opens << status << timeout << preloaded;
    };
    // %1: the preset directory's path.
    const QString invalid = presetInvalid + QStringLiteral(": %1 ");
    // Only success fades, after 2000 ms; each refusal below has 0 and stays until the next
    // message.
    row("valid", "edition", QString(), QByteArray(), true, presetOpened, 2000);
    row("no marker", "edition", "quodex.ini", "deleted", false, invalid + "has no quodex.ini", 0);
    row("other project", "edition", "quodex.ini", "[general]\nversion = 1\nproject = other", false,
        invalid + "has a quodex.ini for version 1 of project other, not version 1 of project varimund", 0);
    row("other version", "edition", "quodex.ini", "[general]\nversion = 2\nproject = varimund", false,
        invalid + "has a quodex.ini for version 2 of project varimund, not version 1 of project varimund", 0);
    row("missing directory", "nowhere", QString(), QByteArray(), false, invalid + "does not exist", 0);
    // The expected text ends in ": " because the reason that follows comes from the system; the
    // test then asks only that some reason is there.
    row("marker a directory", "edition", "quodex.ini", "directory", false,
        invalid + "has a quodex.ini that cannot be read: ", 0);
    row("a file", "edition/quodex.ini", QString(), QByteArray(), false, invalid + "is not a directory", 0);
    // The file written over is an object here, not the marker. The directory therefore passes the
    // marker check and fails later, while its objects are loaded, which gives the other wording.
    row("bad object file", "edition", "person/ifwwc3djmuqhm33oebjmhpdinrrgcy3i", "this line fits no rule\n", false,
        "Error opening preset directory: ", 0);
}

void TestMainWindow::startWithPreset()
{
    QFETCH(QString, preset);
    QFETCH(QString, markerFile);
    QFETCH(QByteArray, marker);
    QFETCH(bool, opens);
    QFETCH(QString, status);
    QFETCH(int, timeout);
    QFETCH(bool, preloaded);
    // The disk is brought into its final state before the preload starts, as reading may begin at
    // that moment.
    if (marker == "deleted" || marker == "directory") {
        QVERIFY(QFile::remove(sample->file(markerFile)));
        if (marker == "directory")
            QVERIFY(QDir().mkdir(sample->file(markerFile)));
    } else if (!markerFile.isEmpty()) {
        QVERIFY(sample->write(markerFile, marker));
    }
    // The path is built from the folder around the copy, so "edition" leads to the copy itself,
    // "nowhere" to nothing, and "edition/quodex.ini" to a file where a directory is due.
    const QString presetPath = QFileInfo(sample->path()).path() + '/' + preset;
    // Rows without a place marker are left out, because QString::arg warns when it finds nothing
    // to replace.
    if (status.contains(QLatin1String("%1")))
        status = status.arg(QDir::toNativeSeparators(presetPath));
    settings->set("presetDirectory", presetPath);
    if (preloaded)
        PresetPreload::start();
    MainWindow window;
    // Holds for refused presets too: whatever the window did with the directory, it must have
    // taken or dropped the preload, or the store and its lock would linger.
    QVERIFY2(PresetPreload::take(presetPath).store == nullptr, "a preload outlived the window's open");
    QVERIFY2(bool(window.openCentralWidget()) == opens, "the preset directory's state is wrong");
    QVERIFY2(window.statusBar()->currentMessage().startsWith(status),
             qPrintable("status bar shows: " + window.statusBar()->currentMessage()));
    // The check above accepts any text that begins rightly. Here an open-ended row must have
    // something after the colon, and the other rows must match to the last character.
    if (status.endsWith(": "))
        QVERIFY2(window.statusBar()->currentMessage().size() > status.size(), "the error message is missing");
    else
        QCOMPARE(window.statusBar()->currentMessage(), status);
    QCOMPARE(statusTimeout(window.statusBar()), timeout);
}

// The preset read from the start goes, locked and loaded, to the open of
// that directory, once; an open of another directory drops it and its lock;
// what locking threw comes out at the open.
void TestMainWindow::presetPreloadGoesToItsOpenOnly()
{
    // Returns what `action` threw, empty when it threw nothing.
    const auto failure = [](const std::function<void()> &action) {
        try {
            action();
        } catch (const Exception &e) {
            return e.message;
        }
        return QString();
    };
    settings->set("presetDirectory", sample->path());
    PresetPreload::start();
    PresetPreload::Edition edition = PresetPreload::take(sample->path());
    QVERIFY2(edition.store && edition.lock && edition.lock->isLocked(), "the preset was not preloaded and locked");
    QVERIFY2(edition.store->count() > 0, "the preloaded store is empty");
    QVERIFY2(!PresetPreload::take(sample->path()).store, "the preload was handed out twice");
    // Lets go of the store and the lock; while this edition held them, the next preload could not
    // lock the directory.
    edition = PresetPreload::Edition();

    PresetPreload::start();
    // A folder inside the preset already counts as another directory. This call is what drops the
    // preload, so the next one finds nothing even with the right path.
    QVERIFY2(!PresetPreload::take(sample->path() + QStringLiteral("/person")).store, "another directory got the preload");
    QVERIFY2(!PresetPreload::take(sample->path()).store, "the preload outlived the open of another directory");
    // Taking the lock anew is the proof that the dropped preload released it: a lock still held
    // would throw, as the last part of this test shows.
    QCOMPARE(failure([&] { DataDirLock lock{QDir(sample->path())}; }), QString());

    // A marker changed before the window opens the preset: nothing opens,
    // and nothing stays locked.
    PresetPreload::start();
    QVERIFY(sample->write("quodex.ini", "[general]\nversion = 1\nproject = other"));
    {
        MainWindow window;
        QVERIFY2(!window.openCentralWidget(), "a directory of another project was opened");
    }
    QVERIFY2(!PresetPreload::take(sample->path()).store, "the preload outlived the open that refused the directory");
    QCOMPARE(failure([&] { DataDirLock lock{QDir(sample->path())}; }), QString());
    // With the marker valid again, the failure below can only come from the lock.
    QVERIFY(sample->write("quodex.ini", "[general]\nversion = 1\nproject = varimund"));

    // Must be locked before the preload starts. The other way round the preload would get the lock
    // and this line would throw.
    const DataDirLock holder{QDir(sample->path())};
    PresetPreload::start();
    const QString refused = failure([&] { PresetPreload::take(sample->path()); });
    QVERIFY2(refused.startsWith(QLatin1String("Data directory in use by another program")),
             qPrintable("the open of a directory locked during the preload gave: " + refused));
}

void TestMainWindow::readOnlyDirectoryOpensSayingSo_data()
{
    QTest::addColumn<QString>("readOnly");   // relative to the edition; "." the edition itself
    QTest::addColumn<bool>("byOpen");        // File > Open, else the preset
    QTest::addColumn<QString>("status");     // %1: the edition's path
    // The text is filled in two steps: arg puts "%1: Permission denied" into the brackets, which
    // leaves a new %1 for the edition's path, known only once the copy exists.
    const QString cannot = QStringLiteral("Changes cannot be saved in this directory (%1)");
    QTest::newRow("writable") << QString() << false << presetOpened;
    QTest::newRow("edition, preset") << "." << false
                                     << cannot.arg("%1: Permission denied") + ". " + presetOpened;
    QTest::newRow("category, preset") << "person" << false
                                      << cannot.arg("person: Permission denied") + ". " + presetOpened;
    // A directory opened by hand gets the warning alone; the sentence about the preset belongs to
    // the start only.
    QTest::newRow("letters, open") << "letter" << true << cannot.arg("letter: Permission denied");
}

void TestMainWindow::readOnlyDirectoryOpensSayingSo()
{
    QFETCH(QString, readOnly);
    QFETCH(bool, byOpen);
    QFETCH(QString, status);
    // Declared first so that it goes last: the window closes and the write permission returns
    // while the ordinary user is still in force. It covers the folder around the edition, hence
    // the whole copy.
    OrdinaryUser user(QFileInfo(sample->path()).path());
    if (!user.isActive())
        QSKIP("running as root, the test could not ask the system as an ordinary user");
    std::unique_ptr<ReadOnlyDirectory> locked;
    if (!readOnly.isEmpty()) {
        locked = std::make_unique<ReadOnlyDirectory>(sample->file(readOnly));
        QVERIFY2(locked->changed, "the write permission could not be taken away");
    }
    // In the other case the settings stay without a preset, so the window starts empty and only
    // the chooser can open the edition.
    if (!byOpen)
        settings->set("presetDirectory", sample->path());
    MainWindow window;
    if (byOpen) {
        ChooserAnswer answer(sample->path());
        action(window, "action_Open")->trigger();
    }
    CentralWidget *open = window.openCentralWidget();
    QVERIFY2(open, qPrintable("the directory did not open: " + window.statusBar()->currentMessage()));
    QVERIFY2(open->editorContext()->treeWidget->topLevelItemCount() > 0, "the opened edition shows nothing");
    // replace does nothing for a text without %1, so the rows that name a category or are writable
    // pass through unchanged.
    QCOMPARE(window.statusBar()->currentMessage(), QString(status).replace("%1", QDir::toNativeSeparators(sample->path())));
    // The plain preset message fades after 2000 ms, but the warning about lost changes must stay
    // until another message comes.
    QCOMPARE(statusTimeout(window.statusBar()), readOnly.isEmpty() ? 2000 : 0);
}

void TestMainWindow::openInvalidKeepsOpenDirectory()
{
    settings->set("presetDirectory", sample->path());
    MainWindow window;
    CentralWidget *open = window.openCentralWidget();
    QVERIFY(open);
    auto log = addForm(window, true);
    // An empty directory has no marker and is therefore refused.
    QTemporaryDir invalid;
    ChooserAnswer answer(invalid.path());
    action(window, "action_Open")->trigger();
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Directory not valid (maybe wrong project), this can be changed in Settings"));
    QCOMPARE(statusTimeout(window.statusBar()), 0);
    // The same pointer as before: the chosen directory is judged before the open one is touched.
    // Were it closed first, the form would be gone, and the commit count below would not be 0.
    QCOMPARE(window.openCentralWidget(), open);
    QCOMPARE(open->editorContext()->tabWidget->count(), 1);
    QCOMPARE(log->commits, 0);
}

void TestMainWindow::openCancelledChangesNothing()
{
    settings->set("presetDirectory", sample->path());
    MainWindow window;
    CentralWidget *open = window.openCentralWidget();
    QVERIFY2(open, "the preset directory did not open");
    auto log = addForm(window, true);
    // Removes the message of the start, so that an empty status bar at the end shows that the
    // cancelled open said nothing.
    window.statusBar()->clearMessage();
    ChooserAnswer answer{QString()};
    action(window, "action_Open")->trigger();
    QCOMPARE(window.openCentralWidget(), open);
    // Asked separately from openCentralWidget, so that a window that changed the one but not the
    // other is noticed.
    QCOMPARE(window.QMainWindow::centralWidget(), static_cast<QWidget *>(open));
    QCOMPARE(open->editorContext()->tabWidget->count(), 1);
    QCOMPARE(log->commits, 0);
    QCOMPARE(window.statusBar()->currentMessage(), QString());
}

void TestMainWindow::openValidReplacesDirectory()
{
    MainWindow window;
    SampleEdition other;
    {
        // The inner block ends this answer before the next one is set, because the destructor
        // clears whichever override is in place.
        ChooserAnswer answer(sample->path());
        action(window, "action_Open")->trigger();
    }
    QVERIFY2(window.openCentralWidget(), "a valid directory did not open");
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    auto log = addForm(window, true);
    {
        ChooserAnswer answer(other.path());
        action(window, "action_Open")->trigger();
    }
    // The old directory's form is committed once, writes once and is deleted with its tab. A
    // second commit on the way would make this 2.
    QCOMPARE(log->commits, 1);
    QCOMPARE(log->writes, 1);
    QCOMPARE(log->deleted, 1);
    QVERIFY(window.openCentralWidget());
    QCOMPARE(window.QMainWindow::centralWidget(), window.openCentralWidget());
    QVERIFY2(!settings->contains("presetDirectory"), "Open folder stored the directory in the settings");
}

void TestMainWindow::openFailingDirectoryLeavesNoneOpen()
{
    settings->set("presetDirectory", sample->path());
    MainWindow window;
    QVERIFY(window.openCentralWidget());
    auto log = addForm(window, true);
    SampleEdition damaged;
    // The marker stays valid, so the directory is accepted at first and fails only while loading.
    // By then the old one is already closed, which is why nothing is open afterwards.
    QVERIFY(damaged.write("person/kvxgezllmfxg45dfoiqee33umu", "no rule fits this line\n"));
    ChooserAnswer answer(damaged.path());
    action(window, "action_Open")->trigger();
    const QString status = window.statusBar()->currentMessage();
    // The fixed part is 22 characters long with its space, so a longer text means that a reason
    // follows.
    QVERIFY2(status.startsWith("Error opening folder: ") && status.size() > 22, qPrintable(status));
    QCOMPARE(statusTimeout(window.statusBar()), 0);
    QVERIFY2(!window.openCentralWidget(), "a directory is still open after a failed open");
    // The form of the directory that was open is saved even though its successor could not be
    // opened.
    QCOMPARE(log->writes, 1);
}

void TestMainWindow::commandsWithoutDirectoryDoNothing()
{
    MainWindow window;
    // Nothing is expected of it, so a modal window raised by one of the commands would end up in
    // `unexpected`.
    ModalDriver driver;
    const QByteArray printed = captureConsole([&] {
        for (const char *name : {"action_Close", "actionSearch", "actionDump_Tree_to_Console", "actionDump_Backend_to_Console"})
            action(window, name)->trigger();
    });
    QCOMPARE(printed, QByteArray());
    QVERIFY(!window.openCentralWidget());
    QVERIFY(driver.unexpected.isEmpty());
    // Shown first, as a window that was never shown is not visible either and the check below
    // would prove nothing.
    window.show();
    action(window, "action_Exit")->trigger();
    QVERIFY2(!window.isVisible(), "Exit did not close the window");
}

void TestMainWindow::toolWindowsOpenOneMoreEachTime()
{
    MainWindow window;
    // The second round tells a new window from an old one raised again: the counts must go from 1
    // to 2.
    for (int round = 1; round <= 2; ++round) {
        action(window, "actionConverter")->trigger();
        action(window, "actionAbout")->trigger();
        int converters = 0;
        int abouts = 0;
        for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // The comparison counts as 0 or 1, so a window adds to the sum only if it has the
            // title and is also visible.
            converters += child->windowTitle() == QStringLiteral("Quodex - Converter") && child->isVisible();
            abouts += child->windowTitle() == QStringLiteral("About Quodex") && child->isVisible();
        }
        QCOMPARE(converters, round);
        QCOMPARE(abouts, round);
    }
    QWidget *about = nullptr;
    for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->windowTitle() == QStringLiteral("About Quodex"))
            about = child;
    }
    QVERIFY(about);
    // 600 wide as asked, unless the browser's minimum width of 700 needs more.
    QCOMPARE(about->height(), 300);
    QVERIFY(about->width() >= 600);
    // Masks out the two button flags; an empty rest means that the window has neither.
    QCOMPARE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint), Qt::WindowFlags());
    auto *browser = about->findChild<QTextBrowser *>();
    QVERIFY(browser && browser->openExternalLinks());
    const QString html = browser->toHtml();
    for (const QString &text : {QStringLiteral("Version 0.9.9"), QStringLiteral("Compiled with Qt " QT_VERSION_STR),
                                QStringLiteral("Customized for Varimund-project"), QStringLiteral("qrc:/images/logo.png")})
        QVERIFY2(html.contains(text), qPrintable("the About window misses " + text));
    about->findChild<QPushButton *>()->click();
    // The window must still be a child of the main window after the click: it is hidden, not
    // deleted.
    QVERIFY2(!about->isVisible() && about->parent() == &window, "Close does not just hide the About window");
}

void TestMainWindow::settingsRunModally()
{
    MainWindow window;
    ModalDriver driver;
    QString title;
    // Queued before the trigger, because the dialog runs modally and trigger does not return until
    // it is closed.
    driver.expect([&title](QWidget *dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QPushButton *>("cancelButton")->click();
    });
    action(window, "action_Settings")->trigger();
    QCOMPARE(title, QStringLiteral("Quodex - Settings"));
    QVERIFY(driver.unexpected.isEmpty());
}

void TestMainWindow::closingCommitsForms_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<int>("answer");   // 0: no question expected
    QTest::addColumn<bool>("staysOpen");

    // Four ways out with three outcomes each give twelve rows. A form that saves raises no
    // question, so those rows have 0 as answer.
    for (const char *way : {"close", "exit", "window", "open"}) {
        QTest::addRow("%s, saved", way) << way << true << 0 << false;
        QTest::addRow("%s, unsaved, cancel", way) << way << false << int(QMessageBox::Cancel) << true;
        QTest::addRow("%s, unsaved, discard", way) << way << false << int(QMessageBox::Discard) << false;
    }
}

void TestMainWindow::closingCommitsForms()
{
    QFETCH(QString, way);
    QFETCH(bool, saves);
    QFETCH(int, answer);
    QFETCH(bool, staysOpen);
    settings->set("presetDirectory", sample->path());
    MainWindow window;
    window.show();
    CentralWidget *open = window.openCentralWidget();
    QVERIFY(open);
    auto log = addForm(window, saves);
    SampleEdition other;
    // Set for each way, though only "open" asks the chooser. It leads to a valid directory, so
    // that nothing but the user's answer can stop the open.
    ChooserAnswer chooser(other.path());
    ModalDriver driver;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    if (answer)
        driver.expect([&](QWidget *modal) {
            // Read before the press below, which closes the box.
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                defaultButton = box->standardButton(box->defaultButton());
            ModalDriver::press(QMessageBox::StandardButton(answer))(modal);
        });
    if (way == "close")
        action(window, "action_Close")->trigger();
    else if (way == "exit")
        action(window, "action_Exit")->trigger();
    else if (way == "window")
        window.close();
    else
        action(window, "action_Open")->trigger();

    // Also 1 when the user cancels: the commit is tried first, and the question comes only because
    // it failed.
    QCOMPARE(log->commits, 1);
    QVERIFY2(driver.unexpected.isEmpty(), "an unexpected window appeared");
    QVERIFY2(driver.allAnswered(), "no question was asked about the unsaved form");
    if (answer) {
        QCOMPARE(driver.messageBoxes.size(), 1);
        QVERIFY2(driver.messageBoxes[0].startsWith("Quodex - Warning|"), qPrintable(driver.messageBoxes[0]));
        // Pressing Enter without reading must keep the edits.
        QCOMPARE(defaultButton, QMessageBox::Cancel);
    }
    if (staysOpen) {
        QCOMPARE(window.openCentralWidget(), open);
        QCOMPARE(open->editorContext()->tabWidget->count(), 1);
        QCOMPARE(log->deleted, 0);
        QVERIFY2(window.isVisible(), "the window closed although the user kept the directory");
    } else {
        QCOMPARE(log->deleted, 1);
        // The new widget may reuse the old one's address: the directory tells them apart.
        const auto *store = window.openCentralWidget() ? directoryStore(window.openCentralWidget()->editorContext()) : nullptr;
        // After "open" the new directory has to be the one shown; after the other three ways no
        // directory may be open, so there is no store at all.
        QVERIFY2(way == "open" ? store && store->dir() == QDir(other.path()) : !store, "the directory is still open");
    }
}

void TestMainWindow::destructorCommitsForms()
{
    settings->set("presetDirectory", sample->path());
    auto window = std::make_unique<MainWindow>();
    // The log is held here as well, so its counts can be checked when window and form are gone.
    auto log = addForm(*window, true);
    // As after QCoreApplication::quit: no close event, only the destructor.
    window.reset();
    QCOMPARE(log->commits, 1);
    QCOMPARE(log->writes, 1);
    QCOMPARE(log->deleted, 1);
    QVERIFY2(settings->contains("treeTabSplitter"), "closing the directory did not store the splitter");
}

// Two programs on one data directory would save over each other: the second
// opens nothing, says why, and changes nothing there.
void TestMainWindow::secondWindowOnOneDirectoryIsRefused()
{
    // Maps each path to its content, so that comparing two maps finds added, removed and changed
    // files alike. Hidden files are included; a file that cannot be read is kept as "?" instead of
    // being left out.
    const auto files = [this] {
        QMap<QString, QByteArray> tree;
        QDirIterator it(sample->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            tree.insert(file.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
        }
        return tree;
    };
    settings->set("presetDirectory", sample->path());
    auto first = std::make_unique<MainWindow>();
    QVERIFY(first->openCentralWidget());
    // Taken with the first window open, so whatever opening leaves in the directory stands on both
    // sides of the comparison.
    const auto before = files();
    {
        MainWindow second;
        QVERIFY2(!second.openCentralWidget(), "a second window opened the open directory");
        const QString status = second.statusBar()->currentMessage();
        QVERIFY2(status.startsWith(QStringLiteral("Error opening preset directory: Data directory in use by another program (")),
                 qPrintable(status));
        // Compared while the refused window still lives, so a file that it would remove again on
        // closing is found too.
        QVERIFY2(files() == before, "the refused window changed the directory");
    }
    // The first window has to be gone before the third is built, since the third opens the preset
    // in its constructor.
    first.reset();
    MainWindow third;
    QVERIFY2(third.openCentralWidget(), "closing the first window kept the directory locked");
}

void TestMainWindow::failedSaveIsReportedOnceOnClosing_data()
{
    QTest::addColumn<QString>("way");
    for (const char *way : {"close", "exit", "window", "open", "destructor"})
        QTest::newRow(way) << way;
}

// A form whose file cannot be written is committed once on the way out, so
// its failure is logged and shown once.
void TestMainWindow::failedSaveIsReportedOnceOnClosing()
{
    QFETCH(QString, way);
    // Held by pointer so that the "destructor" way can destroy window and forms in the middle of
    // the test.
    auto fixture = std::make_unique<FormFixture>();
    QVERIFY(fixture->sample->isValid() && fixture->open());
    fixture->window()->show();
    // Another form first: closing it must not commit the failing one, which
    // stays current while the tab indexes shift.
    QTreeWidgetItem *first = fixture->item(QString::fromUtf8("Heinrich Öttinger"));
    QTreeWidgetItem *person = fixture->item(QString::fromUtf8("Amalie von Rühlbach"));
    QVERIFY(first && person);
    fixture->central()->openDataItem(first, 0);
    fixture->central()->openDataItem(person, 0);
    auto *form = qobject_cast<EditForm *>(fixture->context()->tabWidget->currentWidget());
    QVERIFY(form);
    // A directory where the object's file was cannot be written over.
    const QString file = fixture->sample->file(QStringLiteral("person/") + toBase32(person->text(0)));
    // Done after the form is open, since the edition must load undamaged. The inner folder keeps
    // the directory from being empty, so it cannot simply be removed to make room for the file
    // either.
    QVERIFY(QFile::remove(file) && QDir().mkpath(file + QStringLiteral("/inside")));
    QTest::keyClicks(form->findChild<LineEdit *>(), QStringLiteral("x"));
    QVERIFY(form->isUnsaved());

    SampleEdition other;
    ChooserAnswer chooser(other.path());
    ModalDriver driver;
    // No question can be answered while the window is being destroyed. None is queued for that
    // way, so a box raised there would be reported as unexpected.
    if (way != "destructor")
        driver.expect(ModalDriver::press(QMessageBox::Discard));
    QString status;
    int timeout = -1;
    const QByteArray console = captureConsole([&] {
        MainWindow *window = fixture->window();
        if (way == "close")
            action(*window, "action_Close")->trigger();
        else if (way == "exit")
            action(*window, "action_Exit")->trigger();
        else if (way == "window")
            window->close();
        else if (way == "open")
            action(*window, "action_Open")->trigger();
        else
            fixture.reset();
        // After the "destructor" way `window` points to a deleted object and must not be used. The
        // status then stays empty, and the checks on it at the end are skipped.
        if (fixture) {
            status = window->statusBar()->currentMessage();
            timeout = statusTimeout(window->statusBar());
        }
    });
    QVERIFY2(driver.allAnswered() && driver.unexpected.isEmpty(), "the question about the unsaved form went wrong");
    // Each failed commit logs one such line, so a second commit on the way out would give 2.
    QVERIFY2(console.count("exception: \"") == 1, console.constData());
    if (fixture) {
        // Applies to "open" as well: the next directory opens without trouble, and yet the failure
        // must remain on show.
        QVERIFY2(status.startsWith(QStringLiteral("Error saving: ")), qPrintable(status));
        // It stays until the next message.
        QCOMPARE(timeout, 0);
    }
}

void TestMainWindow::waitCursorWhileOpening_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opens") << true;
    QTest::newRow("fails") << false;
}

// The cursor waits while a directory opens, and is itself again afterwards,
// also when the open failed. An interrupted save in the edition lets the
// test look in: the load finishes it with a sync, in the middle of opening.
void TestMainWindow::waitCursorWhileOpening()
{
    QFETCH(bool, opens);
    // Two files make up the interrupted save: the first has the new text, the second pairs it with
    // the name "content" and closes with "end".
    QVERIFY(sample->write(QStringLiteral("letter/1/1/.quodex-s1"), "Recovered.\n"));
    QVERIFY(sample->write(QStringLiteral("letter/1/1/.quodex-commit"), ".quodex-s1\tcontent\nend\n"));
    // Puts an object into the edition that the load refuses, so that the open ends with an
    // exception.
    if (!opens)
        QVERIFY(sample->write(QStringLiteral("person/") + toBase32(QStringLiteral("Ann")), "no tab\n"));
    settings->set("presetDirectory", sample->path());
    QList<int> shapes;
    // Notes the cursor at each sync, with -1 for none set. The window opens the preset in its
    // constructor, so the observer must be in place before that.
    FileSync::observeSyncs([&] {
        shapes << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    MainWindow window;
    // The observer refers to the local list, so it is removed before the checks, which may leave
    // the function early.
    FileSync::observeSyncs(nullptr);
    QCOMPARE(bool(window.openCentralWidget()), opens);
    // Not asked of the failing row, where the load may stop before it comes to the sync.
    if (opens)
        QVERIFY2(!shapes.isEmpty() && shapes.first() == int(Qt::WaitCursor), "no wait cursor while the directory opened");
    // Qt keeps override cursors on a stack. None left means that each one set was also restored,
    // on the failing path too.
    QVERIFY2(!QApplication::overrideCursor(), "the wait cursor stayed");
}

QUODEX_WIDGET_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
