// trimLines: the line clean-up every multi-line text of the editors goes
// through before it is stored: blanks at either end of a line carry nothing
// in the data files, empty lines do (they separate paragraphs).
#pragma once

#include <QStringList>

// Replaces every line by its trimmed form; the list keeps its length, empty
// lines included.
void trimLines(QStringList &lines);
