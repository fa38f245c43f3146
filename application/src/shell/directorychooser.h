// The directory chooser of "Open folder" and of the settings dialog. Tests
// replace Qt's dialog with an answer of their own through `setOverride`.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class DirectoryChooser
{
public:
    using Chooser = std::function<QString(QWidget *parent, const QString &caption, const QString &startDirectory)>;

    // Asks for an existing directory, showing directories only. Returns the
    // chosen path, empty when the user cancelled.
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &startDirectory);
    // Makes `chooser` answer in place of Qt's dialog; an empty one restores the dialog.
    static void setOverride(Chooser chooser);

private:
    static Chooser &override();
};
