/*
 * Puts a file's new bytes in place, either by a temporary file renamed over the target or by
 * creating the target directly. The methods hang together by _tempPath: while it is set, discard()
 * and so the destructor delete the file it names, so it is set only once that file has been
 * created and cleared once the file must stay. stage() and writeNew() share write(), which also
 * takes the stamp that commit() later refreshes.
 */
#include "stagedfile.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "filesync.h"

#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

StagedFile::StagedFile(const QDir &dir, const QString &fileName, const QString &shown)
    : _targetPath(dir.filePath(fileName))
    , _shown(shown)
{
}

void StagedFile::fail(const char *error, const QString &reason) const
{
    throw FrontendException(spec::v1_0::layout::failureMessage(error, _shown, reason));
}

StagedFile::~StagedFile()
{
    discard();
}

void StagedFile::discard()
{
    if (!_tempPath.isEmpty())
        QFile::remove(_tempPath);
    _tempPath.clear();
}

QString StagedFile::stagedName() const { return _tempPath.isEmpty() ? QString() : QFileInfo(_tempPath).fileName(); }

QString StagedFile::targetName() const { return QFileInfo(_targetPath).fileName(); }

void StagedFile::stage(const QByteArray &bytes, Durability durability, const char *openError, const char *writeError)
{
    // Staging twice must first remove the earlier temporary file, whose path is about to be
    // overwritten.
    discard();
    // Checked here rather than left to the rename, so that a group of files
    // fails before any of them replaces its target.
    const QFileInfo target(_targetPath);
    if (target.isDir())
        fail(writeError, QString::fromLocal8Bit(std::strerror(EISDIR)));
    // Created exclusively under a fresh name, with the permissions a plain
    // create gives, so the renamed file looks like one written in place.
    const QString prefix = target.absolutePath() + QLatin1Char('/') + spec::v1_0::layout::storeFilePrefix();
    QFile temp;
    // A random name already in use makes the exclusive open fail, so another is drawn. Other
    // failures use up the 16 attempts too, and the last error is reported.
    for (int attempt = 0; attempt < 16 && !temp.isOpen(); ++attempt) {
        temp.setFileName(prefix + QString::number(QRandomGenerator::global()->generate64(), 36));
        temp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!temp.isOpen())
        fail(openError, temp.errorString());
    _tempPath = temp.fileName();
    write(temp, bytes, durability, writeError);
}

void StagedFile::writeNew(const QByteArray &bytes, Durability durability, const char *openError, const char *writeError)
{
    discard();
    QFile file(_targetPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(openError, file.errorString());
    // Set only after the exclusive open succeeded: a failed write() deletes this path, which must
    // never be a file that existed before the call.
    _tempPath = _targetPath;
    write(file, bytes, durability, writeError);
    _tempPath.clear();
}

void StagedFile::write(QFile &file, const QByteArray &bytes, Durability durability, const char *writeError)
{
    // Written to the descriptor, past QFile's buffer: QFile reports a write
    // that stopped part way as "Unknown error", dropping the system's reason.
    QString reason = RegularFile::reason(RegularFile::writeAll(file.handle(), bytes.constData(), bytes.size()));
    bool written = reason.isEmpty();
    if (written && durability == Synced && !FileSync::syncFile(file)) {
        written = false;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    _stamp = RegularFile::stampOf(file.handle());
    _stamp.hash = contentHash(bytes);
    file.close();
    // Tested only if all went well so far, so that an earlier reason is not replaced.
    if (written && file.error() != QFileDevice::NoError) {
        written = false;
        reason = file.errorString();
    }
    if (!written) {
        discard();
        fail(writeError, reason);
    }
}

void StagedFile::commit(const char *writeError)
{
    Q_ASSERT(!_tempPath.isEmpty());
    if (std::rename(QFile::encodeName(_tempPath).constData(), QFile::encodeName(_targetPath).constData()) != 0) {
        // Taken before discard(), whose file removal may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        fail(writeError, reason);
    }
    _tempPath.clear();
    restamp();
}

void StagedFile::restamp()
{
    FileStamp now;
    if (RegularFile::inspect(_targetPath, &now) == RegularFile::Regular && now.sameFile(_stamp)) {
        // The rename leaves the bytes alone, so the hash from write() still holds and nothing is
        // read again.
        now.hash = _stamp.hash;
        _stamp = now;
    } else {
        _stamp = FileStamp();
    }
}
