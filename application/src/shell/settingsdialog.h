// SettingsDialog: edits the per-user settings (the preset language and the
// preset data directory) and can write a valid marker into a directory.
// Values take effect when next read: the directory at the next start, the
// language when a directory is next opened.
//
// Invariant: the labels and the init button always show `iniFile`'s last
// read. "presetDirectory" is only ever set to an absolute, clean path whose
// marker is valid.
#pragma once

#include "edition/usersettings.h"

#include <QDialog>

class IniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget *parent);

public slots:
    void updateDirInfo();
    void editingFinished();
    void initFolder();
    // Stores the settings and accepts the dialog. With "Clear settings
    // before" ticked, every setting is removed first.
    void saveSettings();
    void browseFolder();

private:
    void buildLayout();

    UserSettings settings;
    QComboBox *languageCombo;
    QLineEdit *directoryEdit;
    QPushButton *browseButton;
    QPushButton *initButton;
    QLabel *versionLabel;
    QLabel *projectLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QCheckBox *clearSettingsBox;
    IniFile *iniFile;
};
