#include "lettercommit.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "filesync.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

using namespace spec::v1_0;

namespace {

const char *const recordEnd = "end";
// What a new letter's directory is refused with when it cannot be made.
const char *const createError = "Error creating letter subdir";
// What the commit record is refused with, and a letter directory whose
// changed entries could not be made durable.
const char *const recordError = "Error writing letter commit record";
const char *const syncError = "Error syncing letter directory";
// Far more than a record of eight lines takes: anything larger is no record.
constexpr qint64 maxRecordSize = 1 << 20;

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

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
    // Read like every file of the data directory: a FIFO in its place would
    // block a plain open for good.
    const RegularFile::Content record = RegularFile::read(dir.filePath(layout::commitRecordName()), maxRecordSize);
    if (record.kind != RegularFile::Regular)
        return {};
    const QList<QByteArray> lines = record.bytes.split('\n');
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

LetterCommit::LetterCommit(const QDir &letterDir, const QString &shownDir)
    : _dir(letterDir)
    , _letterDir(letterDir)
    , _shownDir(shownDir)
{
}

LetterCommit::LetterCommit(const QDir &bookDir, const QString &letterName, const QString &shownDir,
                           const std::function<void()> &afterStep)
    : _dir(bookDir)
    , _letterDir(bookDir.filePath(letterName))
    , _shownDir(shownDir)
    , _creating(true)
    , _afterStep(afterStep)
{
}

void LetterCommit::step() const
{
    if (_afterStep)
        _afterStep();
}

void LetterCommit::fail(const char *error, const QString &name, const QString &reason) const
{
    const QString shown = name.isEmpty() ? _shownDir : _shownDir + QLatin1Char('/') + name;
    throw FrontendException(layout::failureMessage(error, shown, reason));
}

// A commit that never began its renames is undone: the record goes first,
// so that no crash can leave it pointing at removed staged files.
LetterCommit::~LetterCommit()
{
    if (_recordWritten && !_replacing)
        QFile::remove(_dir.filePath(layout::commitRecordName()));
    if (!_buildPath.isEmpty()) {
        _staged.clear();
        removeRemains(_buildPath);
    }
}

void LetterCommit::add(const QString &fileName, const QByteArray &bytes, const char *openError, const char *writeError)
{
    _planned.push_back({fileName, bytes, openError, writeError});
}

void LetterCommit::stage(StagedFile::Durability durability)
{
    if (_creating) {
        build(durability);
        return;
    }
    for (const Planned &p : _planned) {
        _staged.push_back(std::make_unique<StagedFile>(_dir, p.name, _shownDir + QLatin1Char('/') + p.name));
        _staged.back()->stage(p.bytes, durability, p.openError, p.writeError);
        _stagedNames << _staged.back()->stagedName();
    }
    if (durability == StagedFile::Synced)
        writeRecord(StagedFile::Synced);
}

// The hidden directory is made in the book directory, so that the rename
// that shows the letter stays within one directory.
void LetterCommit::build(StagedFile::Durability durability)
{
    const QString bookPath = QFileInfo(_letterDir.absolutePath()).absolutePath();
    for (int attempt = 0; attempt < 16 && _buildPath.isEmpty(); ++attempt) {
        const QString path = bookPath + QLatin1Char('/') + layout::newLetterDirName(QRandomGenerator::global()->generate64());
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            _buildPath = path;
        else if (errno != EEXIST)
            break;
    }
    if (_buildPath.isEmpty())
        fail(createError, QString(), systemReason());
    step();
    _dir = QDir(_buildPath);
    for (const Planned &p : _planned) {
        _staged.push_back(std::make_unique<StagedFile>(_dir, p.name, _shownDir + QLatin1Char('/') + p.name));
        _staged.back()->writeNew(p.bytes, durability, p.openError, p.writeError);
        step();
    }
    if (durability == StagedFile::Synced && !FileSync::syncDirectory(_buildPath))
        fail(syncError, QString(), systemReason());
}

void LetterCommit::place(StagedFile::Durability durability, const std::function<void(int)> &afterRename)
{
    if (RegularFile::renameNoReplace(_buildPath, _letterDir.absolutePath()) != 0) {
        const int error = errno;
        fail(createError, QString(),
             error == EEXIST || error == ENOTEMPTY ? QStringLiteral("exists on disk already") : RegularFile::reason(error));
    }
    _buildPath.clear();
    _dir = _letterDir;
    step();
    if (afterRename)
        afterRename(1);
    const QString bookPath = QFileInfo(_letterDir.absolutePath()).absolutePath();
    // The letter's directory is there, but its name is not yet durable.
    if (durability == StagedFile::Synced && !FileSync::syncDirectory(bookPath))
        fail(createError, QString(), systemReason());
}

void LetterCommit::writeRecord() { writeRecord(StagedFile::Batched); }

void LetterCommit::writeRecord(StagedFile::Durability durability)
{
    // A new letter's files are not renamed one by one: no record.
    if (_creating)
        return;
    QByteArray record;
    for (size_t i = 0; i < _planned.size(); ++i)
        record += QFile::encodeName(_stagedNames.at(int(i))) + '\t' + QFile::encodeName(_planned[i].name) + '\n';
    record += recordEnd;
    record += '\n';
    // Written in place, not staged: its last line tells a complete record
    // from a torn one. Created exclusively, so that nothing is written
    // through a link standing in its place.
    StagedFile recordFile(_dir, layout::commitRecordName(), _shownDir + QLatin1Char('/') + layout::commitRecordName());
    QFile::remove(_dir.filePath(layout::commitRecordName()));
    _recordWritten = true;
    recordFile.writeNew(record, durability, recordError, recordError);
    if (durability == StagedFile::Synced && !FileSync::syncDirectory(_dir.absolutePath()))
        fail(syncError, QString(), systemReason());
}

void LetterCommit::replace(StagedFile::Durability durability, const std::function<void(int)> &afterRename)
{
    if (_creating) {
        place(durability, afterRename);
        return;
    }
    Q_ASSERT(_recordWritten);
    // From here on the record owns the staged files: a failure must leave
    // them for the next load to finish the commit.
    _replacing = true;
    for (const auto &staged : _staged)
        staged->keep();
    for (size_t i = 0; i < _planned.size(); ++i) {
        if (!renameFile(_dir, _stagedNames[i], _planned[i].name))
            fail(_planned[i].writeError, _planned[i].name, systemReason());
        if (afterRename)
            afterRename(int(i + 1));
    }
    for (const auto &staged : _staged)
        staged->restamp();
    if (durability == StagedFile::Synced) {
        if (!FileSync::syncDirectory(_dir.absolutePath()))
            fail(syncError, QString(), systemReason());
        finish();
    }
}

void LetterCommit::finish()
{
    if (_recordWritten)
        QFile::remove(_dir.filePath(layout::commitRecordName()));
    _recordWritten = false;
}

std::vector<std::pair<QString, const char *>> LetterCommit::targets() const
{
    std::vector<std::pair<QString, const char *>> result;
    for (const Planned &p : _planned)
        result.emplace_back(_letterDir.filePath(p.name), p.writeError);
    return result;
}

std::vector<FileStamp> LetterCommit::stamps() const
{
    std::vector<FileStamp> result;
    for (const auto &staged : _staged)
        result.push_back(staged->stamp());
    return result;
}

LetterCommit::Leftovers LetterCommit::inspect(const QDir &letterDir, const QStringList &storeFiles)
{
    Leftovers leftovers;
    leftovers.storeFiles = storeFiles;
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

bool LetterCommit::removeRemains(const QString &path, const std::function<void()> &afterEach)
{
    QDir d(path);
    QStringList names = layout::letterFileNames();
    names += d.entryList(QStringList{layout::storeFilePrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (QFile::remove(d.filePath(name)) && afterEach)
            afterEach();
    }
    return QDir().rmdir(path);
}
