#include "lettercommit.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "filesync.h"

#include <QFile>

#include <cstdio>

using namespace spec::v1_0;

namespace {

const char *const recordEnd = "end";

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

bool renameFile(const QDir &dir, const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(dir.filePath(from)).constData(),
                       QFile::encodeName(dir.filePath(to)).constData())
        == 0;
}

// Returns the pairs of a complete record, or an empty map for a record that
// is missing, unfinished or names anything but staged and letter files.
QMap<QString, QString> readRecord(const QDir &dir)
{
    QFile file(dir.filePath(layout::commitRecordName()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A complete record ends "end\n", so its last split part is empty.
    if (lines.size() < 2 || lines.last() != "" || lines.at(lines.size() - 2) != recordEnd)
        return {};
    const QStringList letterFiles = layout::letterFileNames();
    QMap<QString, QString> pairs;
    for (int i = 0; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 2)
            return {};
        const QString staged = QFile::decodeName(fields.at(0));
        const QString target = QFile::decodeName(fields.at(1));
        if (!layout::isStoreFile(staged) || staged == layout::commitRecordName() || !letterFiles.contains(target))
            return {};
        pairs.insert(target, staged);
    }
    return pairs;
}

} // namespace

LetterCommit::LetterCommit(const QDir &letterDir)
    : _dir(letterDir)
{
}

// A commit that never began its renames is undone: the record goes first,
// so that no crash can leave it pointing at removed staged files.
LetterCommit::~LetterCommit()
{
    if (_recordWritten && !_replacing)
        QFile::remove(_dir.filePath(layout::commitRecordName()));
}

void LetterCommit::add(const QString &fileName, const QByteArray &bytes, const char *openError, const char *writeError)
{
    _planned.push_back({fileName, bytes, openError, writeError});
}

void LetterCommit::stage(StagedFile::Durability durability)
{
    QByteArray record;
    for (const Planned &p : _planned) {
        _staged.push_back(std::make_unique<StagedFile>(_dir, p.name));
        _staged.back()->stage(p.bytes, durability, p.openError, p.writeError);
        _stagedNames << _staged.back()->stagedName();
        record += QFile::encodeName(_stagedNames.last()) + '\t' + QFile::encodeName(p.name) + '\n';
    }
    record += recordEnd;
    record += '\n';
    const char *writeError = _planned.empty() ? "Error writing letter content file" : _planned.front().writeError;
    // Written in place, not staged: its last line tells a complete record
    // from a torn one. Created exclusively, so that nothing is written
    // through a link standing in its place.
    QFile recordFile(_dir.filePath(layout::commitRecordName()));
    QFile::remove(recordFile.fileName());
    _recordWritten = true;
    bool written = recordFile.open(QIODevice::WriteOnly | QIODevice::NewOnly) && recordFile.write(record) == record.size();
    if (written && durability == StagedFile::Synced)
        written = FileSync::syncFile(recordFile);
    recordFile.close();
    if (!written || recordFile.error() != QFileDevice::NoError)
        fail(writeError);
    if (durability == StagedFile::Synced && !FileSync::syncDirectory(_dir.absolutePath()))
        fail(writeError);
}

void LetterCommit::replace(StagedFile::Durability durability, const std::function<void(int)> &afterRename)
{
    Q_ASSERT(_recordWritten);
    // From here on the record owns the staged files: a failure must leave
    // them for the next load to finish the commit.
    _replacing = true;
    for (const auto &staged : _staged)
        staged->keep();
    for (size_t i = 0; i < _planned.size(); ++i) {
        if (!renameFile(_dir, _stagedNames[i], _planned[i].name))
            fail(_planned[i].writeError);
        if (afterRename)
            afterRename(int(i + 1));
    }
    if (durability == StagedFile::Synced) {
        if (!FileSync::syncDirectory(_dir.absolutePath()))
            fail(_planned.empty() ? "Error writing letter content file" : _planned.back().writeError);
        finish();
    }
}

void LetterCommit::finish()
{
    if (_recordWritten)
        QFile::remove(_dir.filePath(layout::commitRecordName()));
    _recordWritten = false;
}

LetterCommit::Leftovers LetterCommit::inspect(const QDir &letterDir)
{
    Leftovers leftovers;
    for (const QString &name : letterDir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (layout::isStoreFile(name))
            leftovers.storeFiles << name;
    }
    if (!leftovers.storeFiles.contains(layout::commitRecordName()))
        return leftovers;
    // A staged file already renamed over its target is in place.
    const QMap<QString, QString> record = readRecord(letterDir);
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        if (leftovers.storeFiles.contains(it.value()))
            leftovers.stagedByTarget.insert(it.key(), it.value());
    }
    return leftovers;
}

bool LetterCommit::recover(const QDir &letterDir, const Leftovers &leftovers)
{
    bool ok = true;
    for (auto it = leftovers.stagedByTarget.cbegin(); it != leftovers.stagedByTarget.cend(); ++it) {
        if (!renameFile(letterDir, it.value(), it.key()))
            ok = false;
    }
    if (!leftovers.stagedByTarget.isEmpty() && !FileSync::syncDirectory(letterDir.absolutePath()))
        ok = false;
    // The record goes last, so that an interrupted recovery is done again.
    if (ok) {
        for (const QString &name : leftovers.storeFiles) {
            if (name != layout::commitRecordName())
                QFile::remove(letterDir.filePath(name));
        }
        QFile::remove(letterDir.filePath(layout::commitRecordName()));
    }
    return ok;
}
