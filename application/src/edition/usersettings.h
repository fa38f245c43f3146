// The per-user settings: Qt settings in INI format, user scope, organisation
// "quodex/mainwindow", no application name. Every reader and writer builds
// its own UserSettings object; there is no shared instance, and an object
// writes back through Qt's own synchronisation when it goes.
//
//   "presetDirectory"  string      the data directory opened at start
//   "presetLanguage"   integer     0 "en", 1 "de"; anything but exactly 1 reads as 0
//   "treeTabSplitter"  byte array  the splitter state between tree and tabs
#pragma once

#include <QSettings>

class UserSettings : public QSettings
{
public:
    static const QString presetDirectoryKey;
    static const QString presetLanguageKey;
    static const QString treeTabSplitterKey;

    UserSettings();

    // Returns "presetDirectory", empty when missing.
    QString presetDirectory() const;
    // Returns "presetLanguage" as a language index: 1 when it is exactly 1,
    // otherwise (missing, another number, no number) 0.
    int presetLanguage() const;
};
