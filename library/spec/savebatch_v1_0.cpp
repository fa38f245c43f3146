/*
 * Runs a group save in phases: one question over the targets, a sync, the commit records, a sync,
 * a last look, the renames, a sync, then finish() on each letter. An exception in one phase skips
 * the later ones.
 */
#include "savebatch_v1_0.h"

#include "exception.h"
#include "filesync.h"
#include "regularfile.h"

#include <cerrno>

namespace spec {
namespace v1_0 {

void SaveBatch::commit(OverwriteCheck &check, const QString &root)
{
    check.confirmTargets(targets, true);
    const auto syncAll = [&] {
        if (!FileSync::syncFileSystem(root))
            throw FrontendException(QStringLiteral("Error writing object file: ") + RegularFile::reason(errno));
    };
    syncAll();
    for (const Letter &letter : letters)
        letter.commit->writeRecord();
    syncAll();
    // A refusal here still leaves every file old.
    check.lastLookBeforeRename(targets);
    for (Object &object : objects) {
        // If this throws, objects already renamed stay new, later ones stay old, and no letter has
        // been replaced.
        object.file->commit(object.writeError);
        check.noteWritten(object.relative, object.file->stamp());
    }
    for (const Letter &letter : letters) {
        letter.commit->replace(StagedFile::Batched);
        check.noteLetterWritten(letter.relativeDir, *letter.commit);
    }
    syncAll();
    for (const Letter &letter : letters)
        letter.commit->finish();
}

} // namespace v1_0
} // namespace spec
