// MainWindow: the program's one main window. It carries the menus, opens the
// preset data directory at start, lets the user open another one, close it
// or exit, and starts the tool windows. While a directory is open its
// central widget is a CentralWidget, whose tree reports in this window's
// status bar.
//
// Invariant: `centralWidget` is null exactly while no directory is open.
// Every way of leaving a directory (Close, Exit, closing the window, opening
// another one, destroying the window) commits all forms first, and drops a
// form's unsaved edits only when the user says so; the destructor, which
// cannot be refused, commits and closes without asking.
#pragma once

#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QStringList>

class CentralWidget;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Returns the open directory's central widget, null when none is open.
    CentralWidget *openCentralWidget() const { return centralWidget; }
    // Shows `text` in the status bar for `milliseconds`; 0 keeps it until
    // the next message.
    void showStatus(const QString &text, int milliseconds);
    // Clears the status bar iff it shows `text`.
    void withdrawStatus(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void handleOpen();
    void handleClose();
    void handleExit();
    void handleDumpTreeToConsole();
    void handleDumpFrontendToConsole();
    void handleConverter();
    void handleSearch();
    void handleSettings();
    void handleAbout();

private:
    enum class Unsaved { Ask, Drop };

    void openPresetDirectory();
    // Opens `dir` as the central widget; throws what CentralWidget throws.
    // Returns why changes cannot be saved there, empty when they can.
    QString openDirectory(const QString &dir);
    // Commits every form and deletes the central widget. With Unsaved::Ask,
    // a form still unsaved after its commit makes the user choose; returns
    // false iff the user kept the directory open (or none was open: true).
    bool closeDirectory(Unsaved unsaved);
    // Asks whether to drop the edits of the forms that `lost` names, one a
    // line; returns true iff the user chose Discard.
    bool confirmDiscard(const QStringList &lost);

    Ui_MainWindow ui;
    CentralWidget *centralWidget;
};
