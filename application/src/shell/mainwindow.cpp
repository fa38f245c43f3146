#include "shell/mainwindow.h"

#include "edition/exceptionguard.h"
#include "edition/presetpreload.h"
#include "edition/usersettings.h"
#include "edition/writeaccess.h"
#include "shell/aboutwindow.h"
#include "shell/centralwidget.h"
#include "shell/converter.h"
#include "shell/directorychooser.h"
#include "shell/inifile.h"
#include "shell/settingsdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>

namespace {

// Success fades; the reason a directory did not open stays until the next
// message, since the window it leaves empty says nothing else, and so does
// the news that an open one cannot take changes, which no edit would show
// before its save fails.
const int openedMilliseconds = 2000;
const int failureStaysShown = 0;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), centralWidget(nullptr)
{
    ui.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/logo_icon.svg")));
    setWindowTitle(QStringLiteral("Quodex - Varimund"));

    connect(ui.action_Open, SIGNAL(triggered(bool)), this, SLOT(handleOpen()));
    connect(ui.action_Close, SIGNAL(triggered(bool)), this, SLOT(handleClose()));
    connect(ui.action_Exit, SIGNAL(triggered(bool)), this, SLOT(handleExit()));
    connect(ui.actionConverter, SIGNAL(triggered(bool)), this, SLOT(handleConverter()));
    connect(ui.actionSearch, SIGNAL(triggered(bool)), this, SLOT(handleSearch()));
    connect(ui.action_Settings, SIGNAL(triggered(bool)), this, SLOT(handleSettings()));
    connect(ui.actionDump_Tree_to_Console, SIGNAL(triggered(bool)), this, SLOT(handleDumpTreeToConsole()));
    connect(ui.actionDump_Backend_to_Console, SIGNAL(triggered(bool)), this, SLOT(handleDumpFrontendToConsole()));
    connect(ui.actionAbout, SIGNAL(triggered(bool)), this, SLOT(handleAbout()));

    openPresetDirectory();
}

MainWindow::~MainWindow()
{
    closeDirectory(Unsaved::Drop);
}

void MainWindow::showStatus(const QString &text, int milliseconds)
{
    ui.statusbar->showMessage(text, milliseconds);
}

void MainWindow::withdrawStatus(const QString &text)
{
    if (ui.statusbar->currentMessage() == text)
        ui.statusbar->clearMessage();
}

void MainWindow::openPresetDirectory()
{
    // Whatever this open does, a preload it did not take must not hold the
    // directory's lock or stand in for a later open's reading.
    struct DropUnclaimed
    {
        ~DropUnclaimed() { PresetPreload::drop(); }
    } dropUnclaimed;
    const QString dir = UserSettings().presetDirectory();
    if (dir.isEmpty())
        return;
    runReportingExceptions(
        [&] {
            const IniFile marker(dir);
            if (!marker.isValid()) {
                showStatus(QStringLiteral("Preset directory not valid (maybe wrong project), this can be changed in Settings: ")
                               + QDir::toNativeSeparators(dir) + QLatin1Char(' ') + marker.problem(),
                           failureStaysShown);
                return;
            }
            const QString opened = QStringLiteral("Preset directory opened, this can be changed in Settings");
            const QString readOnly = openDirectory(dir);
            if (readOnly.isEmpty())
                showStatus(opened, openedMilliseconds);
            else
                // First what no edit would show before its save fails, in an
                // 800-pixel window too.
                showStatus(readOnly + QStringLiteral(". ") + opened, failureStaysShown);
        },
        [this](const QString &message) {
            showStatus(QStringLiteral("Error opening preset directory: ") + message, failureStaysShown);
        });
}

QString MainWindow::openDirectory(const QString &dir)
{
    // A large edition takes seconds to open: the cursor says so until the
    // tree stands or the open failed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorRestorer
    {
        ~CursorRestorer() { QApplication::restoreOverrideCursor(); }
    } restorer;
    centralWidget = new CentralWidget(dir, this);
    setCentralWidget(centralWidget);
    const QString refused = unwritableDirectories(dir);
    if (refused.isEmpty())
        return QString();
    return QStringLiteral("Changes cannot be saved in this directory (") + refused + QLatin1Char(')');
}

void MainWindow::handleOpen()
{
    const QString dir = DirectoryChooser::getExistingDirectory(this, QStringLiteral("Open folder"), QString());
    if (dir.isEmpty())
        return;
    runReportingExceptions(
        [&] {
            if (!IniFile(dir).isValid()) {
                showStatus(QStringLiteral("Directory not valid (maybe wrong project), this can be changed in Settings"),
                           failureStaysShown);
                return;
            }
            if (!closeDirectory(Unsaved::Ask))
                return;
            const QString readOnly = openDirectory(dir);
            if (!readOnly.isEmpty())
                showStatus(readOnly, failureStaysShown);
        },
        [this](const QString &message) {
            showStatus(QStringLiteral("Error opening folder: ") + message, failureStaysShown);
        });
}

bool MainWindow::closeDirectory(Unsaved unsaved)
{
    if (!centralWidget)
        return true;
    const QStringList lost = centralWidget->commitAllTabs();
    if (!lost.isEmpty() && unsaved == Unsaved::Ask && !confirmDiscard(lost))
        return false;
    // Committed just now: a second commit would only report a failure again.
    centralWidget->deleteAllTabs();
    delete centralWidget;
    centralWidget = nullptr;
    return true;
}

bool MainWindow::confirmDiscard(const QStringList &lost)
{
    // A line wraps in the box: its bullet tells where the next one starts.
    const QString bullet = QString(QChar(0x2022)) + QLatin1Char(' ');
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quodex - Warning"),
                    QStringLiteral("Some changes could not be saved to their files:\n\n%1\n\n"
                                   "Discard them and close the directory?")
                        .arg(bullet + lost.join(QStringLiteral("\n") + bullet)),
                    QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Discard;
}

void MainWindow::handleClose()
{
    closeDirectory(Unsaved::Ask);
}

void MainWindow::handleExit()
{
    if (closeDirectory(Unsaved::Ask))
        close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closeDirectory(Unsaved::Ask))
        event->accept();
    else
        event->ignore();
}

void MainWindow::handleDumpTreeToConsole()
{
    if (centralWidget)
        centralWidget->dumpTree();
}

void MainWindow::handleDumpFrontendToConsole()
{
    if (centralWidget)
        centralWidget->dumpFrontend();
}

void MainWindow::handleConverter()
{
    (new Converter(this))->show();
}

void MainWindow::handleSearch()
{
    if (centralWidget)
        centralWidget->searchItems();
}

void MainWindow::handleSettings()
{
    SettingsDialog(this).exec();
}

void MainWindow::handleAbout()
{
    showAboutWindow(this);
}
