#include "stagedfile.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "filesync.h"

#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace {

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

} // namespace

StagedFile::StagedFile(const QDir &dir, const QString &fileName)
    : _targetPath(dir.filePath(fileName))
{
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
    discard();
    // Checked here rather than left to the rename, so that a group of files
    // fails before any of them replaces its target.
    const QFileInfo target(_targetPath);
    if (target.isDir())
        fail(writeError);
    // Created exclusively under a fresh name, with the permissions a plain
    // create gives, so the renamed file looks like one written in place.
    const QString prefix = target.absolutePath() + QLatin1Char('/') + spec::v1_0::layout::storeFilePrefix();
    QFile temp;
    for (int attempt = 0; attempt < 16 && !temp.isOpen(); ++attempt) {
        temp.setFileName(prefix + QString::number(QRandomGenerator::global()->generate64(), 36));
        temp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!temp.isOpen())
        fail(openError);
    _tempPath = temp.fileName();
    bool written = temp.write(bytes) == bytes.size() && temp.flush();
    if (written && durability == Synced)
        written = FileSync::syncFile(temp);
    temp.close();
    if (!written || temp.error() != QFileDevice::NoError) {
        discard();
        fail(writeError);
    }
}

void StagedFile::commit(const char *writeError)
{
    Q_ASSERT(!_tempPath.isEmpty());
    if (std::rename(QFile::encodeName(_tempPath).constData(), QFile::encodeName(_targetPath).constData()) != 0) {
        discard();
        fail(writeError);
    }
    _tempPath.clear();
}
