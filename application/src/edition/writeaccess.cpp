#include "edition/writeaccess.h"

#include "regularfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

// Returns the system's reason why `path` may not be written into, empty
// when it may. Creating or renaming an entry needs search permission too.
QString refusal(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0)
        return QString();
    return RegularFile::reason(errno);
}

} // namespace

QString unwritableDirectories(const QString &dir)
{
    QStringList refused;
    const QString own = refusal(dir);
    if (!own.isEmpty())
        refused << QDir::toNativeSeparators(dir) + QStringLiteral(": ") + own;
    const QDir root(dir);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString reason = refusal(root.filePath(name));
        if (!reason.isEmpty())
            refused << name + QStringLiteral(": ") + reason;
    }
    return refused.join(QStringLiteral("; "));
}
