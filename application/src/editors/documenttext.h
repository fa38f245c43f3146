// documentText: the text of a multi-line editor's document as the editors
// read and write it. Qt's toPlainText turns no-break spaces into blanks,
// which would change text the user never touched (and with it the word
// numbering of a letter); the document's own text keeps every character,
// and only its paragraph and line separators become line breaks.
#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

// Returns the text of `document` with every paragraph separator, line
// separator (Shift+Return) and frame boundary as "\n", every other
// character as it stands.
QString documentText(const QTextDocument *document);

// Returns documentText split into lines at "\n", keeping empty lines: one
// empty line for an empty document.
QStringList documentLines(const QTextDocument *document);
