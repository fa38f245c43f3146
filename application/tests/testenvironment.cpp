/*
 * Keeps tests away from the user's settings and the original sample, and lets them observe icons,
 * status messages and console output. SettingsSandbox changes a process-wide QSettings path, so
 * each access builds a new QSettings object that picks up the current path. SampleEdition copies
 * the whole sample once on construction, and isValid() tells whether that worked. captureConsole()
 * swaps the standard output and the message handler around one call and puts both back.
 */
#include "testenvironment.h"

#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidgetItem>

#include <cstdio>
#include <unistd.h>

namespace {

const QString organisation = QStringLiteral("quodex/mainwindow");

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // Folders are made only as files need them, so an empty folder of the source does not
        // appear in the copy.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

SettingsSandbox::SettingsSandbox()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

SettingsSandbox::~SettingsSandbox()
{
    // The temporary folder is about to be removed, so later settings go to another path under the
    // system's temporary folder instead of falling back to the user's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::tempPath() + QStringLiteral("/quodex-no-settings"));
}

void SettingsSandbox::set(const QString &key, const QVariant &value)
{
    // The temporary object writes the value to disk when it is destroyed at the end of this
    // statement.
    QSettings(QSettings::IniFormat, QSettings::UserScope, organisation).setValue(key, value);
}

bool SettingsSandbox::writeFile(const QByteArray &ini)
{
    QFile file(QSettings(QSettings::IniFormat, QSettings::UserScope, organisation).fileName());
    return QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(ini) == ini.size();
}

QVariant SettingsSandbox::get(const QString &key) const
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, organisation).value(key);
}

bool SettingsSandbox::contains(const QString &key) const
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, organisation).contains(key);
}

SampleEdition::SampleEdition()
{
    copied = dir.isValid() && copyTree(QStringLiteral(QUODEX_EXAMPLES_DIR "/sample-edition"), path());
}

bool SampleEdition::write(const QString &relative, const QByteArray &bytes) const
{
    QFile out(file(relative));
    return QDir().mkpath(QFileInfo(out.fileName()).path()) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && out.write(bytes) == bytes.size();
}

bool rendersAs(const QIcon &icon, const QString &path)
{
    const QImage expected = QIcon(path).pixmap(32, 32).toImage();
    // Two null images compare equal, so without the first test a wrong path would match an empty
    // icon.
    return !expected.isNull() && icon.pixmap(32, 32).toImage() == expected;
}

// Only direct children are searched, so timers of widgets placed in the bar do not count.
int statusTimeout(const QStatusBar *bar)
{
    // A message with a time limit starts the bar's own clearing timer; one
    // without stops it.
    for (const QTimer *timer : bar->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive())
            return timer->interval();
    }
    return 0;
}

// Null when the store is of another kind.
spec::v1_0::DirFrontend *directoryStore(const EditorContext *context)
{
    return dynamic_cast<spec::v1_0::DirFrontend *>(context->frontend);
}

QStringList childLabels(const QTreeWidgetItem *item)
{
    QStringList labels;
    for (int index = 0; index < item->childCount(); ++index)
        labels << item->child(index)->text(0);
    return labels;
}

namespace {

void writeMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Indexed by QtMsgType, whose values put info last, after fatal.
    static const char *const names[] = {"debug", "warning", "critical", "fatal", "info"};
    std::fprintf(stdout, "%s|%s|%s\n", names[type], context.function ? context.function : "",
                 text.toUtf8().constData());
}

} // namespace

QByteArray captureConsole(const std::function<void()> &action)
{
    // Text buffered earlier must leave through the real output, or it would land in the capture.
    std::fflush(stdout);
    FILE *capture = std::tmpfile();
    const int saved = dup(fileno(stdout));
    dup2(fileno(capture), fileno(stdout));
    const QtMessageHandler previous = qInstallMessageHandler(writeMessage);
    action();
    qInstallMessageHandler(previous);
    // Flushed while the descriptor still points at the temporary file; after the next line the
    // rest would go to the real output.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    QByteArray bytes;
    // The duplicated descriptor shares its file position with `capture`, which therefore stands at
    // the end of what was written.
    std::rewind(capture);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        bytes.append(buffer, int(n));
    std::fclose(capture);
    return bytes;
}
