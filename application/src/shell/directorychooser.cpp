/*
 * Passes the request for a directory to the replacement function if one is set, and otherwise to
 * Qt's dialog.
 */
#include "shell/directorychooser.h"

#include <QFileDialog>

QString DirectoryChooser::getExistingDirectory(QWidget *parent, const QString &caption, const QString &startDirectory)
{
    if (override())
        return override()(parent, caption, startDirectory);
    return QFileDialog::getExistingDirectory(parent, caption, startDirectory, QFileDialog::ShowDirsOnly);
}

void DirectoryChooser::setOverride(Chooser chooser)
{
    override() = std::move(chooser);
}

DirectoryChooser::Chooser &DirectoryChooser::override()
{
    // Created empty at the first use, so Qt's dialog answers until setOverride stores a function.
    static Chooser chooser;
    return chooser;
}
