// Whether changes to an opened data directory can be saved at all. A save
// stages its files beside the ones it replaces and renames them into place,
// so it needs to write the directories themselves: the data directory (the
// lock, new categories) and the category directories directly inside it.
// The system answers for the user who runs the program (access(2)), which
// counts permission bits, access lists and read-only mounts alike, and
// refuses nothing to the superuser except a read-only mount.
#pragma once

#include <QString>

// Returns why changes cannot be saved in the data directory `dir`: each of
// `dir` and its non-hidden directories that this user may not write (`dir`
// by its path, the others by name) with the system's reason, separated by
// "; "; empty iff all may be written.
QString unwritableDirectories(const QString &dir);
