/*
 * Switches a button between two icons built once in the constructor, with a flag that records
 * which one shows.
 */
#include "edition/savestateindicator.h"

SaveStateIndicator::SaveStateIndicator(QWidget *parent)
    : QPushButton(parent),
      unsavedIcon(QStringLiteral(":/images/unsaved_icon.svg")),
      savedIcon(QStringLiteral(":/images/saved_icon.svg")),
      saved(true)
{
    setObjectName(QStringLiteral("saveStateIndicator"));
    // Must match the initial saved(true), as isSaved() reads only the flag.
    setIcon(savedIcon);
    setToolTip(QStringLiteral("Indicates if there are unsaved Changes on current tab"));
}

void SaveStateIndicator::setUnsaved()
{
    saved = false;
    setIcon(unsavedIcon);
}

void SaveStateIndicator::setSaved()
{
    saved = true;
    setIcon(savedIcon);
}
