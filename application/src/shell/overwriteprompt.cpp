/*
 * Shows a modal warning that lists the files and tells whether the Overwrite button closed it.
 */
#include "shell/overwriteprompt.h"

#include <QMessageBox>
#include <QPushButton>

bool askToOverwrite(QWidget *parent, const QStringList &files)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quodex - Warning"),
                    QStringLiteral("These files were changed on disk since they were read:\n\n%1\n\n"
                                   "Overwrite them with your edits?")
                        .arg(files.join(QLatin1Char('\n'))),
                    QMessageBox::NoButton, parent);
    QPushButton *overwrite = box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    // Compared by button, since a button added by text has no standard value for exec() to return.
    // Escape counts as Cancel and gives false.
    return box.clickedButton() == overwrite;
}
