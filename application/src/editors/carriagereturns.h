// Carriage returns in the text the editors and the letter view show. The
// data keeps a "\r" inside a line or at its end, but a text document takes a
// lone "\r" as a paragraph break and "\r\n" as one line end, and a line
// editor shows it as a blank that its simplification then stores as one.
// Shown text therefore holds each carriage return as its symbol U+240D, one
// character for one, and text taken back from an editor turns the symbol
// into a carriage return again. A U+240D stored as such thus comes back as a
// carriage return once its field is edited.
#pragma once

#include <QString>
#include <QStringList>

// Returns `text` with every "\r" replaced by U+240D.
QString showCarriageReturns(QString text);

// Returns `text` with every U+240D replaced by "\r".
QString restoreCarriageReturns(QString text);
void restoreCarriageReturns(QStringList &lines);
