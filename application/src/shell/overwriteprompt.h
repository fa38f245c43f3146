// What the user is asked before a save replaces files that another program
// (a second editor, a sync client, a version control pull) changed since
// this program read them: the files, "Overwrite", and Cancel as the default,
// so that a stray Return keeps the other program's bytes.
#pragma once

#include <QStringList>

class QWidget;

// Returns true iff the user chose to overwrite `files` (paths relative to
// the data directory, as messages show them).
bool askToOverwrite(QWidget *parent, const QStringList &files);
