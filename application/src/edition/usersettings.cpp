#include "edition/usersettings.h"

const QString UserSettings::presetDirectoryKey = QStringLiteral("presetDirectory");
const QString UserSettings::presetLanguageKey = QStringLiteral("presetLanguage");
const QString UserSettings::treeTabSplitterKey = QStringLiteral("treeTabSplitter");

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
    // Compared as text: a number read as int is cut to 32 bits first, which
    // would turn 4294967297 into 1.
    return value(presetLanguageKey).toString() == QLatin1String("1") ? 1 : 0;
}
