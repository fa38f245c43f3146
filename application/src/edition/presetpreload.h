// PresetPreload: reads the preset data directory on a thread of its own from
// the program's first moment, so that the load overlaps Qt's start and the
// main window's construction instead of following them. The first open of
// that same directory takes the loaded store instead of loading again; every
// other open loads as it always does.
//
// Invariants: at most one preload per process, started before any window;
// the lock is taken before anything is read, as an open takes it; the
// preloaded store and lock go to the first open of the preset directory or
// are dropped unused; whatever the lock or the load threw reaches that open
// unchanged, as if it had been thrown there.
#pragma once

#include "edition/heapwarmup.h"

#include <QString>

#include <memory>

class DataDirLock;

namespace spec {
namespace v1_0 {
class DirFrontend;
}
}

class PresetPreload
{
public:
    // A locked and loaded data directory.
    struct Edition
    {
        std::unique_ptr<DataDirLock> lock;
        std::unique_ptr<spec::v1_0::DirFrontend> store;
        // Heap memory the taking thread made resident while it waited, for
        // what it builds from the store next; kept as long as this lives.
        HeapWarmup warmHeap;
    };

    // Starts loading the preset directory of the user's settings, when they
    // name one whose marker is valid. Call it once, first thing in main.
    static void start();

    // Waits for the preload of `dir` and returns it, or throws what locking
    // or loading threw; while it waits, it warms the calling thread's heap
    // for the edition's tree. Returns an empty Edition when nothing is preloaded
    // or `dir` is another directory, which drops the preload.
    static Edition take(const QString &dir);

    // Drops what was preloaded and not taken, waiting for it to finish, so
    // that a later open reads the directory afresh and finds it unlocked.
    static void drop();
};
