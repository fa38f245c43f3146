/*
 * Turns language indexes into identifiers, from which the combo box gets its native names.
 */
#include "edition/languages.h"

#include "enums_v1_0.h"

#include <QComboBox>
#include <QLocale>

QString languageIdentifier(int index)
{
    return QString::fromLatin1(curspec::enumId(curspec::LanguageId(index)));
}

void fillLanguageCombo(QComboBox *combo)
{
    // In an empty combo, position and stored index agree.
    for (int index : {curspec::LanguageId_en, curspec::LanguageId_de})
        combo->addItem(QLocale(languageIdentifier(index)).nativeLanguageName(), index);
}
