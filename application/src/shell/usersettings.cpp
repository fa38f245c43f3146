/*
 * Keeps the per-user settings in an INI file and reads them with fallbacks for missing values.
 */
#include "usersettings.h"

const QString UserSettings::presetDirectoryKey = QStringLiteral("presetDirectory");
const QString UserSettings::presetLanguageKey = QStringLiteral("presetLanguage");
const QString UserSettings::treeTabSplitterKey = QStringLiteral("treeTabSplitter");

// No application name is given and the organization name holds a slash, so the file is
// quodex/mainwindow.ini below the user's configuration directory.
UserSettings::UserSettings()
    : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quodex/mainwindow"))
{
}

QString UserSettings::presetDirectory() const
{
    return value(presetDirectoryKey).toString();
}

int UserSettings::presetLanguage() const
{
    const int language = value(presetLanguageKey, 0).toInt();
    // A stored 7 or -1 gives 0, and so does text that is no number, which toInt() turns into 0.
    return language == 0 || language == 1 ? language : 0;
}
