// The languages in which forms open: index 0 "en", 1 "de", the numbering of
// `curspec::LanguageId`. Both language selectors show them alike.
#pragma once

#include <QString>

class QComboBox;

// Returns the identifier of language `index` ("en" or "de").
QString languageIdentifier(int index);
// Adds one item per language in index order: its native name, the index as data.
void fillLanguageCombo(QComboBox *combo);
