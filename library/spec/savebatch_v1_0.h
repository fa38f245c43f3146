// SaveBatch: what a save of everything has staged and not yet put in place,
// and the order in which it puts it there. Every file is staged first and
// made durable by one sync of the file system; only then are the letters'
// commit records written and synced, so that no complete record can name a
// staged file whose bytes are not on disk. One more sync follows the renames.
//
// Invariants: nothing is renamed before every target was looked at with one
// question over all and a last time right before the first rename; a
// refusal up to then leaves every file old.
#pragma once

#include "lettercommit.h"
#include "overwritecheck_v1_0.h"
#include "stagedfile.h"

#include <memory>
#include <vector>

namespace spec {
namespace v1_0 {

class SaveBatch
{
public:
    struct Object
    {
        std::unique_ptr<StagedFile> file;
        const char *writeError;
        QString relative;
    };
    struct Letter
    {
        std::unique_ptr<LetterCommit> commit;
        QString relativeDir;
    };
    std::vector<Object> objects;
    std::vector<Letter> letters;
    // Every file to be replaced, looked at again before the first rename.
    std::vector<OverwriteCheck::Target> targets;

    // Puts everything staged in place in the data directory `root`, noting
    // what it wrote in `check`. Throws FrontendException.
    // REQUIRES: every object and letter is staged.
    void commit(OverwriteCheck &check, const QString &root);
};

} // namespace v1_0
} // namespace spec
