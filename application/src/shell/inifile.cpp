/*
 * Reads, checks and rewrites the marker of one directory. Reading resets the values to "unset",
 * then either parses the file or records why it did not open, and emits its signal last, so that
 * listeners see the finished state. Writing takes over the expected values only once the commit
 * has succeeded, and emits nothing: a caller that wants the signal has to read again. Validity and
 * the problem text come from the stored values, without another look at the disk.
 */
#include "shell/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

const QString IniFile::fileName = QStringLiteral("quodex.ini");

namespace {

const QString unset = QStringLiteral("unset");
const QString section = QStringLiteral("[general]");

// Returns why the marker of `dir` could not be opened as `file`.
QString whyUnopened(const QString &dir, const QFile &file)
{
    // Tested from the outside in: a missing directory has no marker either, so the broadest cause
    // has to be found first.
    const QFileInfo info(dir);
    if (!info.exists())
        return QStringLiteral("does not exist");
    if (!info.isDir())
        return QStringLiteral("is not a directory");
    if (!QFileInfo::exists(file.fileName()))
        return QStringLiteral("has no ") + IniFile::fileName;
    return QStringLiteral("has a %1 that cannot be read: %2").arg(IniFile::fileName, file.errorString());
}

} // namespace

IniFile::IniFile(const QString &dir)
    : expectedVersion(QStringLiteral("1")), expectedProject(QStringLiteral("varimund"))
{
    read(dir);
}

void IniFile::read(QString dir)
{
    // Set before markerPath() is called, which builds the path from this member.
    this->dir = dir;
    version = unset;
    project = unset;
    unreadable.clear();
    if (!dir.isEmpty()) {
        QFile file(markerPath());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream stream(&file);
            stream.setCodec("UTF-8");
            parse(stream);
        } else {
            unreadable = whyUnopened(dir, file);
        }
    }
    emit dirInfoChanged();
}

void IniFile::parse(QTextStream &stream)
{
    bool inSection = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().simplified();
        if (!inSection) {
            inSection = line.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inSection = false;
            continue;
        }
        // "version = 1" gives "version " and " 1", trimmed below to "version" and "1". "version ="
        // still gives two parts, so the value becomes empty rather than staying "unset"; "a=b=c"
        // gives three and is skipped.
        const QStringList parts = line.split(QLatin1Char('='), Qt::KeepEmptyParts);
        if (parts.size() != 2)
            continue;
        const QString key = parts[0].simplified();
        if (key == QLatin1String("version"))
            version = parts[1].simplified();
        else if (key == QLatin1String("project"))
            project = parts[1].simplified();
    }
}

bool IniFile::write(const QString &dir)
{
    this->dir = dir;
    if (dir.isEmpty())
        return false;
    // Written beside the old marker and renamed over it once synced, so that
    // a failure leaves the old marker whole.
    QSaveFile file(markerPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    {
        // The stream buffers its text. Its block ends before commit(), so that its destructor has
        // flushed everything into the file by then.
        QTextStream stream(&file);
        stream << section << "\nversion = " << expectedVersion << "\nproject = " << expectedProject;
    }
    if (!file.commit())
        return false;
    version = expectedVersion;
    project = expectedProject;
    unreadable.clear();
    return true;
}

bool IniFile::isValid() const
{
    return version == expectedVersion && project == expectedProject;
}

QString IniFile::problem() const
{
    if (dir.isEmpty())
        return QStringLiteral("is not set");
    if (!unreadable.isEmpty())
        return unreadable;
    if (isValid())
        return QString();
    // All five values go in with one call, so a "%3" inside a version read from the file is not
    // taken for a placeholder.
    return QStringLiteral("has a %1 for version %2 of project %3, not version %4 of project %5")
        .arg(fileName, version, project, expectedVersion, expectedProject);
}

QString IniFile::dirPath() const
{
    // QDir turns an empty path into ".", which would pass for a real directory; hence the test.
    return dir.isEmpty() ? QString() : QDir(dir).path();
}

QString IniFile::markerPath() const
{
    // With an empty `dir` this would name a file in the root directory, so read() and write() test
    // for that before they use it.
    return dir + QDir::separator() + fileName;
}
