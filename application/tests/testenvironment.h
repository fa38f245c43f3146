// What the application's tests share: per-user settings redirected into a
// temporary folder, a private copy of the sample edition for each test, the
// labels of a tree item's children, the directory store behind an open
// edition, and capturing what a dump writes to the standard output and the
// message log.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>

// Redirects the per-user settings into a fresh temporary folder for its
// lifetime, so that no test reads or writes the user's own settings.
class SettingsSandbox
{
public:
    SettingsSandbox();
    ~SettingsSandbox();

    // Writes one setting, as the settings dialog would.
    void set(const QString &key, const QVariant &value);
    // Replaces the settings file by `ini`, as a user editing it by hand would.
    // Returns true iff written.
    bool writeFile(const QByteArray &ini);
    QVariant get(const QString &key) const;
    bool contains(const QString &key) const;

private:
    QTemporaryDir dir;
};

// A copy of the sample edition in a temporary folder.
class SampleEdition
{
public:
    SampleEdition();

    bool isValid() const { return copied; }
    QString path() const { return dir.path() + QStringLiteral("/edition"); }
    // Returns the absolute path of a file of the edition.
    QString file(const QString &relative) const { return path() + QLatin1Char('/') + relative; }
    // Replaces the bytes of `relative`; returns true iff written.
    bool write(const QString &relative, const QByteArray &bytes) const;

private:
    QTemporaryDir dir;
    bool copied = false;
};

class QIcon;
class QStatusBar;
class QTreeWidgetItem;
struct EditorContext;

namespace spec {
namespace v1_0 {
class DirFrontend;
} // namespace v1_0
} // namespace spec

// Returns true iff `icon` renders at 32 x 32 pixels exactly as the icon of
// the resource `path` does.
bool rendersAs(const QIcon &icon, const QString &path);

// Returns how long `bar` keeps its current message from now on: the interval
// of the timer that clears it, 0 when the message stays until the next one.
int statusTimeout(const QStatusBar *bar);

// Returns the directory store behind the context of a central widget, which
// the context itself knows only as a store.
spec::v1_0::DirFrontend *directoryStore(const EditorContext *context);

// Returns the labels of the children of `item`, in order.
QStringList childLabels(const QTreeWidgetItem *item);

// Returns what `action` writes to the standard output, with every message of
// the message log written into the same stream as "<type>|<function>|<text>".
QByteArray captureConsole(const std::function<void()> &action);
