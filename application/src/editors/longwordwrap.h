// The wrapping of the multi-line editors: lines break at word boundaries,
// and a word longer than the line breaks anywhere. Qt's own mode for that,
// WrapAtWordBoundaryOrAnywhere, scans the rest of such a word for every
// line it breaks off it, so its time grows with the square of the word's
// length: minutes for a line of a megabyte without a blank. While a
// document holds a run of some thousand characters without a breakable
// blank, its editor wraps anywhere instead, which breaks that run at the
// same places in linear time; the rest of that document's lines then break
// anywhere too.
#pragma once

#include <QString>

class QPlainTextEdit;

// Sets `editor` to wrap as described and keeps it so while its document
// changes, by typing, pasting or setPlainText.
void wrapLongWords(QPlainTextEdit *editor);

// Replaces the text of `editor`, set up by wrapLongWords, with `text`,
// choosing the wrap mode first: a long run that is laid out before the
// mode changes costs a layout more.
void setWrappedText(QPlainTextEdit *editor, const QString &text);
