#include "directorylisting.h"

#include <QFile>
#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstddef>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> entryObserver;

// The record getdents64 fills its buffer with, the name following `type`.
struct LinuxDirent64
{
    quint64 inode;
    qint64 offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// As large as the one opendir allocates.
constexpr size_t direntBufferSize = 32 * 1024;

// The buffer a listing reads into: one per thread, allocated once, because a
// load lists thousands of directories and allocating a buffer for each cost
// a third of listing them. A listing begun inside another's observer gets a
// buffer of its own.
class DirentBuffer
{
public:
    DirentBuffer()
    {
        static thread_local Kept kept;
        if (kept.inUse) {
            _own.reset(new char[direntBufferSize]);
            _data = _own.get();
        } else {
            kept.inUse = true;
            _kept = &kept;
            _data = kept.data.get();
        }
    }
    ~DirentBuffer()
    {
        if (_kept)
            _kept->inUse = false;
    }
    DirentBuffer(const DirentBuffer &) = delete;
    DirentBuffer &operator=(const DirentBuffer &) = delete;

    char *data() const { return _data; }

private:
    struct Kept
    {
        std::unique_ptr<char[]> data{new char[direntBufferSize]};
        bool inUse = false;
    };
    Kept *_kept = nullptr;
    std::unique_ptr<char[]> _own;
    char *_data;
};

// Closes the descriptor it holds when it goes.
struct DirectoryDescriptor
{
    const int fd;
    ~DirectoryDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Returns the type `name` in the directory open as `directory` has, asking
// the file system (without following a link) only when `direntType` does not
// say.
DirectoryListing::Type typeOf(int directory, const char *name, unsigned char direntType)
{
    switch (direntType) {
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
    if (::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return RegularFile::Other;
    return RegularFile::kindOfMode(info.st_mode);
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An entry's place in the order: its lowered name, `length` code units at
// `offset` in the scratch's `lowered`, and its place in the directory.
struct SortKey
{
    size_t offset;
    size_t length;
    size_t index;
};

// What a sort needs besides the entries, kept per thread so that sorting
// allocates nothing once it has sorted a directory as large; given back
// after a directory larger than a load's letter directories.
struct SortScratch
{
    std::vector<char16_t> lowered;
    std::vector<SortKey> keys;

    static constexpr size_t keptUnits = 16 * 1024;
};

// Appends QString::toLower's result for `name` to `lowered`. That lowers an
// ASCII character by itself, and only A-Z, so an ASCII name is lowered here
// without the copy toLower makes.
void appendLowered(const QString &name, std::vector<char16_t> &lowered)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(name.utf16());
    const char16_t *end = begin + name.size();
    if (std::any_of(begin, end, [](char16_t unit) { return unit >= 0x80; })) {
        const QString low = name.toLower();
        const char16_t *lowBegin = reinterpret_cast<const char16_t *>(low.utf16());
        lowered.insert(lowered.end(), lowBegin, lowBegin + low.size());
        return;
    }
    for (const char16_t *unit = begin; unit != end; ++unit)
        lowered.push_back(*unit >= u'A' && *unit <= u'Z' ? char16_t(*unit - u'A' + u'a') : *unit);
}

// Puts `entries` in QDir's default order: names lowered, then compared by
// QString::compare; names that compare equal in the order they came.
void sortAsQDir(std::vector<DirectoryListing::Entry> &entries)
{
    static thread_local SortScratch scratch;
    scratch.lowered.clear();
    scratch.keys.clear();
    // Lowering seldom lengthens a name: one reservation mostly serves.
    size_t units = 0;
    for (const DirectoryListing::Entry &entry : entries)
        units += size_t(entry.name.size());
    scratch.lowered.reserve(units);
    scratch.keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t offset = scratch.lowered.size();
        appendLowered(entries[i].name, scratch.lowered);
        scratch.keys.push_back({offset, scratch.lowered.size() - offset, i});
    }
    const char16_t *lowered = scratch.lowered.data();
    std::sort(scratch.keys.begin(), scratch.keys.end(), [lowered](const SortKey &a, const SortKey &b) {
        const int order = QStringView(lowered + a.offset, qsizetype(a.length))
                              .compare(QStringView(lowered + b.offset, qsizetype(b.length)));
        return order < 0 || (order == 0 && a.index < b.index);
    });
    // Each entry goes where its key went, one cycle of the permutation at a
    // time; a key whose entry is in place points at its own place.
    std::vector<SortKey> &keys = scratch.keys;
    for (size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].index == start)
            continue;
        DirectoryListing::Entry held = std::move(entries[start]);
        size_t to = start;
        while (keys[to].index != start) {
            const size_t from = keys[to].index;
            entries[to] = std::move(entries[from]);
            keys[to].index = to;
            to = from;
        }
        entries[to] = std::move(held);
        keys[to].index = to;
    }
    if (scratch.lowered.capacity() > SortScratch::keptUnits)
        scratch = SortScratch();
}

} // namespace

DirectoryListing::Open::~Open() { ::close(_fd); }

DirectoryListing::Handle DirectoryListing::open(int parent, const char *name, int *error)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return std::make_shared<const Open>(fd);
    int failure = errno;
    // A link refused for O_DIRECTORY says ENOTDIR, as a file does.
    struct stat info;
    if (failure == ENOTDIR && ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        failure = ELOOP;
    if (error)
        *error = failure;
    return nullptr;
}

QString DirectoryListing::reason(int error)
{
    return error == ELOOP ? QStringLiteral("is a symbolic link") : RegularFile::reason(error);
}

// Every locale's codec on this system maps ASCII to itself.
QString DirectoryListing::decodeName(const char *name, int length)
{
    const bool ascii = std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? QString::fromLatin1(name, length) : QFile::decodeName(QByteArray::fromRawData(name, length));
}

QByteArray DirectoryListing::encodeName(const QString &name)
{
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? name.toLatin1() : QFile::encodeName(name);
}

bool DirectoryListing::read(const QString &path, int *error)
{
    const DirectoryDescriptor dir{::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        _entries.clear();
        if (error)
            *error = errno;
        return false;
    }
    return readOpen(dir.fd, error);
}

bool DirectoryListing::read(const Handle &dir, int *error) { return readOpen(dir->fd(), error); }

bool DirectoryListing::readOpen(int fd, int *error)
{
    _entries.clear();
    const DirentBuffer buffer;
    for (;;) {
        const long filled = ::syscall(SYS_getdents64, fd, buffer.data(), direntBufferSize);
        if (filled == 0)
            break;
        if (filled < 0) {
            const int readError = errno;
            _entries.clear();
            if (error)
                *error = readError;
            return false;
        }
        for (long at = 0; at < filled;) {
            const char *record = buffer.data() + at;
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(record);
            at += entry->length;
            const char *name = record + offsetof(LinuxDirent64, name);
            // An inode of 0 marks a deleted entry, which readdir skips too.
            if (entry->inode == 0 || isDotOrDotDot(name))
                continue;
            _entries.push_back({decodeName(name, int(std::strlen(name))), typeOf(fd, name, entry->type)});
            if (entryObserver)
                entryObserver(_entries.back().name);
        }
    }
    sortAsQDir(_entries);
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
