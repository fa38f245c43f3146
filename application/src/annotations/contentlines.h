// The write-back of a letter's text view into the letter's content value.
// Annotations address words by paragraph and word number, so the lines
// written back must number every word exactly as the text the view shows.
#pragma once

#include <QString>
#include <QStringList>

// Returns `text` split at "\n" (empty lines kept), each line without the
// blanks and tabs at its ends. Blanks and tabs only separate words, so the
// lines joined with "\n" number every word as `text` does; every other
// character (a no-break space, a line or paragraph separator, a carriage
// return) stays where it is.
QStringList contentLines(const QString &text);
