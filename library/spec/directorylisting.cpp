#include "directorylisting.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> entryObserver;

// Returns the type `entry` names, asking the file system only when the
// directory did not say.
DirectoryListing::Type typeOf(const QByteArray &directory, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return RegularFile::Regular;
    case DT_DIR:
        return RegularFile::Directory;
    case DT_LNK:
        return RegularFile::Link;
    case DT_UNKNOWN:
        break;
    default:
        return RegularFile::Other;
    }
    struct stat info;
    const QByteArray path = directory + '/' + entry->d_name;
    if (::lstat(path.constData(), &info) != 0)
        return RegularFile::Other;
    return RegularFile::kindOfMode(info.st_mode);
}

} // namespace

bool DirectoryListing::read(const QString &path, int *error)
{
    _entries.clear();
    const QByteArray directory = QFile::encodeName(path);
    DIR *dir = ::opendir(directory.constData());
    if (!dir) {
        if (error)
            *error = errno;
        return false;
    }
    // readdir tells its end from its failure only by errno, which the calls
    // for the entry before (an lstat, the decoding) may have set.
    int readError = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            readError = errno;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        _entries.push_back({QFile::decodeName(name), typeOf(directory, entry)});
        if (entryObserver)
            entryObserver(_entries.back().name);
    }
    ::closedir(dir);
    if (readError != 0) {
        _entries.clear();
        if (error)
            *error = readError;
        return false;
    }
    // What QDir's default sorting does: names lowered, then compared.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(_entries.size());
    for (size_t i = 0; i < _entries.size(); ++i)
        keys.emplace_back(_entries[i].name.toLower(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    std::vector<Entry> sorted;
    sorted.reserve(_entries.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(_entries[key.second]));
    _entries.swap(sorted);
    return true;
}

bool DirectoryListing::contains(const QString &name) const
{
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry &e) { return e.name == name; });
}

QString DirectoryListing::refusalReason(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::lstat(encoded.constData(), &info) != 0)
        return RegularFile::reason(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return RegularFile::reason(ENOTDIR);
    if (::access(encoded.constData(), R_OK | X_OK) != 0)
        return RegularFile::reason(errno);
    return QString();
}

DirectoryListing::Type DirectoryListing::targetType(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return RegularFile::Other;
    return RegularFile::kindOfMode(info.st_mode);
}

void DirectoryListing::observeEntries(const std::function<void(const QString &)> &observer) { entryObserver = observer; }
