/*
 * Shows the user's settings for editing, with an IniFile that holds the state of the directory
 * being chosen. Typing, browsing and initialising all end in a read of that IniFile, whose signal
 * refreshes the labels and the init button. The settings stay untouched until OK stores them, and
 * the directory is then taken from the IniFile, not from the text field. Cancel drops the choices,
 * but a marker written by init stays on disk.
 */
#include "shell/settingsdialog.h"

#include "edition/exceptionguard.h"
#include "edition/languages.h"
#include "shell/directorychooser.h"
#include "shell/inifile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Quodex - Settings"));
    buildLayout();

    fillLanguageCombo(languageCombo);
    // The combo's index is itself the stored language number, so the order of the entries matters
    // to saved settings. The combo has to be filled first: an empty one ignores the index.
    languageCombo->setCurrentIndex(settings.presetLanguage());

    iniFile = new IniFile(settings.presetDirectory());
    // The IniFile constructor takes no parent; from here on the dialog owns the object and deletes
    // it.
    iniFile->setParent(this);
    directoryEdit->setText(iniFile->dirPath());
    // The IniFile constructor has already read the marker, before its signal is connected below,
    // so the first refresh needs a direct call.
    updateDirInfo();

    connect(browseButton, SIGNAL(clicked()), this, SLOT(browseFolder()));
    connect(initButton, SIGNAL(clicked()), this, SLOT(initFolder()));
    // Return in the field emits this before the dialog clicks its default button, so OK then works
    // on the directory just typed.
    connect(directoryEdit, SIGNAL(editingFinished()), this, SLOT(editingFinished()));
    connect(okButton, SIGNAL(clicked()), this, SLOT(saveSettings()));
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    connect(iniFile, SIGNAL(dirInfoChanged()), this, SLOT(updateDirInfo()));
}

// Creates every widget the constructor goes on to fill and connect, so it has to run before them.
void SettingsDialog::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    languageCombo = new QComboBox(this);
    languageCombo->setObjectName(QStringLiteral("languageCombo"));
    form->addRow(QStringLiteral("Language:"), languageCombo);

    auto *directoryRow = new QHBoxLayout;
    directoryEdit = new QLineEdit(this);
    directoryEdit->setObjectName(QStringLiteral("directoryEdit"));
    directoryEdit->setMinimumWidth(200);
    browseButton = new QPushButton(this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // Push buttons in a QDialog are auto-default: with the focus, this one would take Return away
    // from OK. The init and Cancel buttons are switched off for the same reason.
    browseButton->setAutoDefault(false);
    directoryRow->addWidget(directoryEdit);
    directoryRow->addWidget(browseButton);
    form->addRow(QStringLiteral("Preset Directory:"), directoryRow);

    auto *infoRow = new QHBoxLayout;
    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    projectLabel = new QLabel(this);
    projectLabel->setObjectName(QStringLiteral("projectLabel"));
    initButton = new QPushButton(QStringLiteral("init"), this);
    initButton->setObjectName(QStringLiteral("initButton"));
    QFont small = initButton->font();
    small.setPointSize(8);
    initButton->setFont(small);
    initButton->setEnabled(false);
    initButton->setAutoDefault(false);
    infoRow->addWidget(versionLabel);
    infoRow->addWidget(projectLabel);
    infoRow->addWidget(initButton);
    form->addRow(QStringLiteral("Directory Info:"), infoRow);

    clearSettingsBox = new QCheckBox(QStringLiteral("Clear settings before"), this);
    clearSettingsBox->setObjectName(QStringLiteral("clearSettingsBox"));
    layout->addWidget(clearSettingsBox);

    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
}

void SettingsDialog::updateDirInfo()
{
    // An empty path counts as invalid too, so the button is enabled then, but write() refuses such
    // a path.
    initButton->setEnabled(!iniFile->isValid());
    versionLabel->setText(QStringLiteral("Version = ") + iniFile->versionRead());
    projectLabel->setText(QStringLiteral("Project = ") + iniFile->projectRead());
}

void SettingsDialog::editingFinished()
{
    iniFile->read(directoryEdit->text());
}

void SettingsDialog::initFolder()
{
    const QString dir = directoryEdit->text();
    iniFile->write(dir);
    // write() emits no signal. Reading back refreshes the labels and shows what the disk holds,
    // whether the write succeeded or not.
    iniFile->read(dir);
}

void SettingsDialog::saveSettings()
{
    // Has to come before the values are set, or it would remove them as well.
    if (clearSettingsBox->isChecked())
        settings.clear();
    // An invalid marker leaves the stored directory as it was, or absent if the settings were just
    // cleared. A relative path is fixed against the working directory: "data/../texts" typed while
    // in /work is stored as "/work/texts".
    if (iniFile->isValid())
        settings.setValue(UserSettings::presetDirectoryKey,
                          QDir::cleanPath(QFileInfo(iniFile->dirPath()).absoluteFilePath()));
    settings.setValue(UserSettings::presetLanguageKey, languageCombo->currentIndex());
    // Writes the file now instead of leaving it to QSettings' own later moment.
    settings.sync();
    accept();
}

void SettingsDialog::browseFolder()
{
    runReportingExceptions(
        [this] {
            const QString dir = DirectoryChooser::getExistingDirectory(this, QStringLiteral("Open folder"),
                                                                       iniFile->dirPath());
            // An empty answer leaves the text field, the labels and the IniFile as they were.
            if (dir.isEmpty())
                return;
            // setText() does not emit editingFinished(), so the marker has to be read explicitly.
            iniFile->read(dir);
            directoryEdit->setText(dir);
        },
        [this](const QString &message) {
            QMessageBox::warning(this, QStringLiteral("Quodex - Warning"),
                                 QStringLiteral("Error opening folder:\n") + message, QMessageBox::Ok);
        });
}
