// The data directory's marker "quodex.ini": the reader's rules and the exact
// bytes written.
#include "modaldriver.h"
#include "shell/inifile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Checks how IniFile parses a marker, what it reports when there is none, and which bytes it
// writes. Fixtures go to a temporary directory as raw bytes, so the reader meets spacing and line
// ends exactly as the table gives them. An IniFile built on that directory is then judged by its
// version, project and validity. The writing tests go the other way, from write to the file's
// bytes and back through read. One test changes the working directory of the whole process while
// it runs.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsMarker_data();
    void readsMarker();
    void missingMarkerIsUnsetAndSignals();
    void emptyPathIsNoDirectory();
    void writeGivesExactBytesAndValidMarker();
    void unwritableDirectoryKeepsValues();
};

// Opens without text translation, so "\r\n" in a row reaches the disk as it is. WriteOnly alone
// truncates, which lets a marker that is already there be replaced. A short write counts as a
// failure.
static bool writeMarker(const QTemporaryDir &dir, const QByteArray &bytes)
{
    QFile file(dir.filePath(IniFile::fileName));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestIniFile::readsMarker_data()
{
    // "unset" is what the getters give for a key that was not taken; a key that is there with
    // nothing after its equals sign gives an empty string instead.
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("valid");

    QTest::newRow("as written") << QByteArray("[general]\nversion = 1\nproject = varimund") << "1" << "varimund" << true;
    QTest::newRow("no spaces") << QByteArray("[general]\nversion=1\nproject=varimund\n") << "1" << "varimund" << true;
    QTest::newRow("extra spaces") << QByteArray("  [general]  \n   version   =   1   \n\tproject\t=\tvarimund \n")
                                  << "1" << "varimund" << true;
    QTest::newRow("CRLF") << QByteArray("[general]\r\nversion = 1\r\nproject = varimund\r\n") << "1" << "varimund" << true;
    QTest::newRow("header in capitals") << QByteArray("[GENERAL]\nversion = 1\nproject = varimund") << "1" << "varimund"
                                        << true;
    // Unlike the section header above, a key is compared with its case: "Version" is passed over,
    // so the version stays "unset" while the project is still read.
    QTest::newRow("key in capitals") << QByteArray("[general]\nVersion = 1\nproject = varimund") << "unset"
                                     << "varimund" << false;
    QTest::newRow("value case matters") << QByteArray("[general]\nversion = 1\nproject = Varimund") << "1"
                                        << "Varimund" << false;
    // A second equals sign spoils the whole line: the version becomes neither "1" nor "1 = 2" but
    // stays "unset".
    QTest::newRow("two equals signs") << QByteArray("[general]\nversion = 1 = 2\nproject = varimund") << "unset"
                                      << "varimund" << false;
    QTest::newRow("no equals sign") << QByteArray("[general]\nversion 1\nproject = varimund") << "unset" << "varimund"
                                    << false;
    QTest::newRow("empty line inside") << QByteArray("[general]\n\nversion = 1\n\nproject = varimund") << "1"
                                       << "varimund" << true;
    QTest::newRow("other section ends it") << QByteArray("[general]\nversion = 1\n[other]\nproject = varimund") << "1"
                                           << "unset" << false;
    // version = 2 stands under [other] and is skipped; the second [general] opens the section
    // again, so version = 1 counts.
    QTest::newRow("general again re-enters") << QByteArray("[general]\n[other]\nversion = 2\n[general]\nversion = 1\n"
                                                           "project = varimund")
                                             << "1" << "varimund" << true;
    // Met while already inside, a [general] header ends the section as [other] does, so the
    // project line after it is not read.
    QTest::newRow("general inside leaves") << QByteArray("[general]\nversion = 1\n[general]\nproject = varimund")
                                           << "1" << "unset" << false;
    QTest::newRow("keys before the section") << QByteArray("version = 1\nproject = varimund\n[general]") << "unset"
                                             << "unset" << false;
    QTest::newRow("last occurrence wins") << QByteArray("[general]\nversion = 2\nproject = varimund\nversion = 1") << "1"
                                          << "varimund" << true;
    QTest::newRow("empty value") << QByteArray("[general]\nversion =\nproject = varimund") << "" << "varimund" << false;
    QTest::newRow("other project") << QByteArray("[general]\nversion = 1\nproject = other") << "1" << "other" << false;
}

void TestIniFile::readsMarker()
{
    QFETCH(QByteArray, marker);
    QFETCH(QString, version);
    QFETCH(QString, project);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    // The marker has to be there before the IniFile is built, because the constructor does the
    // reading.
    QVERIFY2(writeMarker(dir, marker), "cannot write the marker fixture");
    const IniFile ini(dir.path());
    QCOMPARE(ini.versionRead(), version);
    QCOMPARE(ini.projectRead(), project);
    QVERIFY2(ini.isValid() == valid, "the marker's validity is wrong");
}

void TestIniFile::missingMarkerIsUnsetAndSignals()
{
    QTemporaryDir dir;
    // Starting from a valid marker shows that read resets both values; without it "unset" could
    // just be the state from the start.
    QVERIFY(writeMarker(dir, "[general]\nversion = 1\nproject = varimund"));
    IniFile ini(dir.path());
    QVERIFY(ini.isValid());
    // Attached after the constructor has read, so the count covers the second read alone: one
    // signal, though both values change.
    QSignalSpy changed(&ini, &IniFile::dirInfoChanged);
    ini.read(dir.filePath(QStringLiteral("missing")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ini.versionRead(), QStringLiteral("unset"));
    QCOMPARE(ini.projectRead(), QStringLiteral("unset"));
    QVERIFY2(!ini.isValid(), "a directory without marker counts as valid");
}

void TestIniFile::emptyPathIsNoDirectory()
{
    // The working directory must not stand in for "no directory".
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    QVERIFY(writeMarker(cwd, "[general]\nversion = 1\nproject = varimund"));
    IniFile ini{QString()};
    // The answers are collected first and judged after the old working directory is back, because
    // a failing QVERIFY returns at once and would skip the restoring.
    const bool validOnEmpty = ini.isValid();
    const QString shownPath = ini.dirPath();
    // With the fixture gone, a marker found here afterwards can only come from write.
    QFile::remove(cwd.filePath(IniFile::fileName));
    const bool written = ini.write(QString());
    const bool createdInCwd = QFile::exists(cwd.filePath(IniFile::fileName));
    QDir::setCurrent(previous);
    QVERIFY2(!validOnEmpty, "an empty path read the working directory's marker");
    QCOMPARE(shownPath, QString());
    QVERIFY2(!written && !createdInCwd, "writing with an empty path wrote into the working directory");
}

void TestIniFile::writeGivesExactBytesAndValidMarker()
{
    QTemporaryDir dir;
    // The old marker differs in both values and has one more line, so anything that write kept of
    // it would show in the byte comparison below.
    QVERIFY(writeMarker(dir, "[general]\nversion = 0\nproject = old\nmore = lines\n"));
    IniFile ini(dir.path());
    QVERIFY(!ini.isValid());
    QVERIFY2(ini.write(dir.path()), "the marker was not written");
    // Asked before any new read: write itself has to bring the values in memory up to date.
    QVERIFY2(ini.isValid(), "write does not make the values valid");
    QFile file(dir.filePath(IniFile::fileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[general]\nversion = 1\nproject = varimund"));
    ini.read(dir.path());
    QVERIFY2(ini.isValid(), "the written marker does not read back as valid");
}

void TestIniFile::unwritableDirectoryKeepsValues()
{
    QTemporaryDir dir;
    IniFile ini(dir.path());
    // The parent folders do not exist, so the file cannot be created. The values must not turn
    // into the ones that write would have stored.
    QVERIFY(!ini.write(dir.filePath(QStringLiteral("no/such/directory"))));
    QCOMPARE(ini.versionRead(), QStringLiteral("unset"));
    QCOMPARE(ini.projectRead(), QStringLiteral("unset"));
}

QUODEX_WIDGET_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
