// The settings dialog: what it shows of the settings, browsing, writing a
// marker, and what OK, Cancel and "Clear settings before" store.
#include "edition/usersettings.h"
#include "modaldriver.h"
#include "shell/directorychooser.h"
#include "shell/inifile.h"
#include "shell/settingsdialog.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

template <typename W>
W *child(SettingsDialog &dialog, const char *name)
{
    W *widget = dialog.findChild<W *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the settings dialog has no %s", name);
    return widget;
}

QString fieldText(SettingsDialog &dialog) { return child<QLineEdit>(dialog, "directoryEdit")->text(); }
QString versionText(SettingsDialog &dialog) { return child<QLabel>(dialog, "versionLabel")->text(); }
QString projectText(SettingsDialog &dialog) { return child<QLabel>(dialog, "projectLabel")->text(); }
bool initEnabled(SettingsDialog &dialog) { return child<QPushButton>(dialog, "initButton")->isEnabled(); }

void typeDirectory(SettingsDialog &dialog, const QString &dir)
{
    QLineEdit *edit = child<QLineEdit>(dialog, "directoryEdit");
    edit->setText(dir);
    emit edit->editingFinished();
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsPreset_data();
    void showsPreset();
    void handEditedLanguage_data();
    void handEditedLanguage();
    void noPresetMeansNoDirectory();
    void browseReadsTheChosenDirectory();
    void initWritesMarker();
    void okStoresAbsoluteCleanPath();
    void okWithInvalidDirectoryStoresOnlyLanguage();
    void cancelStoresNothing();
    void clearSettingsBeforeWriting();

private:
    std::unique_ptr<SettingsSandbox> settings;
    std::unique_ptr<SampleEdition> sample;
};

void TestSettingsDialog::init()
{
    settings = std::make_unique<SettingsSandbox>();
    sample = std::make_unique<SampleEdition>();
    QVERIFY(sample->isValid());
}

void TestSettingsDialog::cleanup()
{
    DirectoryChooser::setOverride({});
    sample.reset();
    settings.reset();
}

void TestSettingsDialog::showsPreset_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<int>("selected");
    QTest::newRow("missing") << QVariant() << 0;
    QTest::newRow("de") << QVariant(1) << 1;
    QTest::newRow("5") << QVariant(5) << 0;
    QTest::newRow("-1") << QVariant(-1) << 0;
}

void TestSettingsDialog::showsPreset()
{
    QFETCH(QVariant, language);
    QFETCH(int, selected);
    if (language.isValid())
        settings->set("presetLanguage", language);
    settings->set("presetDirectory", sample->path());
    SettingsDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quodex - Settings"));
    QComboBox *combo = child<QComboBox>(dialog, "languageCombo");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QLocale(QStringLiteral("en")).nativeLanguageName());
    QCOMPARE(combo->itemText(1), QLocale(QStringLiteral("de")).nativeLanguageName());
    QCOMPARE(combo->itemData(1), QVariant(1));
    QCOMPARE(combo->currentIndex(), selected);
    QCOMPARE(fieldText(dialog), sample->path());
    QCOMPARE(versionText(dialog), QStringLiteral("Version = 1"));
    QCOMPARE(projectText(dialog), QStringLiteral("Project = varimund"));
    QVERIFY2(!initEnabled(dialog), "init is offered for a valid directory");
    QVERIFY2(child<QPushButton>(dialog, "okButton")->isDefault(), "OK is not the default button");
    QVERIFY2(!child<QCheckBox>(dialog, "clearSettingsBox")->isChecked(), "clear settings starts ticked");
}

void TestSettingsDialog::handEditedLanguage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("language");
    QTest::newRow("0") << QByteArray("presetLanguage=0") << 0;
    QTest::newRow("1") << QByteArray("presetLanguage=1") << 1;
    QTest::newRow("1 with blanks around") << QByteArray("presetLanguage = 1 ") << 1;
    QTest::newRow("no line") << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray("presetLanguage=") << 0;
    QTest::newRow("2") << QByteArray("presetLanguage=2") << 0;
    QTest::newRow("-1") << QByteArray("presetLanguage=-1") << 0;
    // Cut to 32 bits, these would be 1.
    QTest::newRow("2^32 + 1") << QByteArray("presetLanguage=4294967297") << 0;
    QTest::newRow("-(2^32 - 1)") << QByteArray("presetLanguage=-4294967295") << 0;
    QTest::newRow("2^64 + 1") << QByteArray("presetLanguage=18446744073709551617") << 0;
    QTest::newRow("1.5") << QByteArray("presetLanguage=1.5") << 0;
    QTest::newRow("1.0") << QByteArray("presetLanguage=1.0") << 0;
    QTest::newRow("not a number") << QByteArray("presetLanguage=de") << 0;
    QTest::newRow("true") << QByteArray("presetLanguage=true") << 0;
}

// A settings file edited by hand selects German only with exactly 1; the
// dialog and every other reader go by the same rule.
void TestSettingsDialog::handEditedLanguage()
{
    QFETCH(QByteArray, line);
    QFETCH(int, language);
    QVERIFY(settings->writeFile("[General]\n" + line + "\n"));
    QCOMPARE(UserSettings().presetLanguage(), language);
    SettingsDialog dialog(nullptr);
    QCOMPARE(child<QComboBox>(dialog, "languageCombo")->currentIndex(), language);
}

void TestSettingsDialog::noPresetMeansNoDirectory()
{
    // A working directory with a marker must not be taken for the preset.
    QTemporaryDir cwd;
    IniFile(cwd.path()).write(cwd.path());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    QString shown, version;
    bool storedDirectory;
    {
        SettingsDialog dialog(nullptr);
        shown = fieldText(dialog);
        version = versionText(dialog);
        QFile::remove(cwd.filePath(IniFile::fileName));
        child<QPushButton>(dialog, "initButton")->click();
        child<QPushButton>(dialog, "okButton")->click();
        storedDirectory = settings->contains("presetDirectory");
    }
    const bool markerWritten = QFile::exists(cwd.filePath(IniFile::fileName));
    QDir::setCurrent(previous);
    QCOMPARE(shown, QString());
    QCOMPARE(version, QStringLiteral("Version = unset"));
    QVERIFY2(!markerWritten, "init wrote a marker into the working directory");
    QVERIFY2(!storedDirectory, "OK stored a directory although none was given");
    QCOMPARE(settings->get("presetLanguage"), QVariant(0));
}

void TestSettingsDialog::browseReadsTheChosenDirectory()
{
    QTemporaryDir empty;
    settings->set("presetDirectory", empty.path());
    SettingsDialog dialog(nullptr);
    QString startDirectory;
    QString answer = sample->path();
    DirectoryChooser::setOverride([&](QWidget *parent, const QString &caption, const QString &start) {
        startDirectory = start;
        return parent == &dialog && caption == QStringLiteral("Open folder") ? answer : QString();
    });
    child<QPushButton>(dialog, "browseButton")->click();
    QCOMPARE(startDirectory, empty.path());
    QCOMPARE(fieldText(dialog), sample->path());
    QCOMPARE(versionText(dialog), QStringLiteral("Version = 1"));
    QVERIFY(!initEnabled(dialog));

    answer.clear();
    child<QPushButton>(dialog, "browseButton")->click();
    QCOMPARE(fieldText(dialog), sample->path());
    QCOMPARE(projectText(dialog), QStringLiteral("Project = varimund"));
}

void TestSettingsDialog::initWritesMarker()
{
    QTemporaryDir dir;
    SettingsDialog dialog(nullptr);
    typeDirectory(dialog, dir.path());
    QCOMPARE(versionText(dialog), QStringLiteral("Version = unset"));
    QVERIFY2(initEnabled(dialog), "init is not offered for a directory without marker");
    child<QPushButton>(dialog, "initButton")->click();
    QCOMPARE(versionText(dialog), QStringLiteral("Version = 1"));
    QCOMPARE(projectText(dialog), QStringLiteral("Project = varimund"));
    QVERIFY(!initEnabled(dialog));
    QFile marker(dir.filePath(IniFile::fileName));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("[general]\nversion = 1\nproject = varimund"));
}

void TestSettingsDialog::okStoresAbsoluteCleanPath()
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QFileInfo(sample->path()).path());
    {
        SettingsDialog dialog(nullptr);
        typeDirectory(dialog, QStringLiteral("./edition/person/../"));
        child<QComboBox>(dialog, "languageCombo")->setCurrentIndex(1);
        child<QPushButton>(dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QDir::setCurrent(previous);
    QCOMPARE(settings->get("presetDirectory").toString(), QDir::cleanPath(QFileInfo(sample->path()).absoluteFilePath()));
    QCOMPARE(settings->get("presetLanguage"), QVariant(1));
}

void TestSettingsDialog::okWithInvalidDirectoryStoresOnlyLanguage()
{
    settings->set("presetDirectory", sample->path());
    QTemporaryDir invalid;
    SettingsDialog dialog(nullptr);
    typeDirectory(dialog, invalid.path());
    child<QPushButton>(dialog, "okButton")->click();
    QCOMPARE(settings->get("presetDirectory").toString(), sample->path());
    QCOMPARE(settings->get("presetLanguage"), QVariant(0));
}

void TestSettingsDialog::cancelStoresNothing()
{
    SettingsDialog dialog(nullptr);
    typeDirectory(dialog, sample->path());
    child<QComboBox>(dialog, "languageCombo")->setCurrentIndex(1);
    child<QPushButton>(dialog, "cancelButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY2(!settings->contains("presetDirectory") && !settings->contains("presetLanguage"),
             "Cancel stored a setting");
}

void TestSettingsDialog::clearSettingsBeforeWriting()
{
    settings->set("treeTabSplitter", QByteArray("state"));
    settings->set("presetDirectory", sample->path());
    {
        SettingsDialog dialog(nullptr);
        QTemporaryDir invalid;
        typeDirectory(dialog, invalid.path());
        child<QCheckBox>(dialog, "clearSettingsBox")->setChecked(true);
        child<QPushButton>(dialog, "okButton")->click();
    }
    QVERIFY2(!settings->contains("treeTabSplitter"), "the settings were not cleared");
    QVERIFY2(!settings->contains("presetDirectory"), "an invalid directory survived the clearing");
    QCOMPARE(settings->get("presetLanguage"), QVariant(0));
}

QUODEX_WIDGET_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
