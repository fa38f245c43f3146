// trimLines: the line clean-up every multi-line text of the editors goes
// through before it is stored: blanks at either end of a line carry nothing
// in the data files, empty lines do (they separate paragraphs).
// storeTrimmedLines: that clean-up and the write into the store of lines as
// an editor shows them, shared by the multi-line property editor and the
// annotation comment editor.
#pragma once

#include <QByteArray>
#include <QStringList>

class SyncFrontend;

// Replaces every line by its trimmed form; the list keeps its length, empty
// lines included.
void trimLines(QStringList &lines);

// Stores `lines`, as an editor shows them, as the multi-line text under
// `key`, creating the value when missing: each line trimmed, then each
// carriage return symbol a carriage return again (see carriagereturns.h).
// Returns false iff the store yields no value. Throws FrontendException "invalid value type requested" when the key holds
// another kind of value.
bool storeTrimmedLines(SyncFrontend *store, const QByteArray &key, QStringList lines);
