// Loading a data directory into the directory store, as the benchmarks that
// time or hold a whole edition do.
#pragma once

#include "dirfrontend_v1_0.h"

#include <QDir>
#include <QString>

#include <memory>

namespace bench {

// Returns the store of `root`, loaded with `workers` load workers (-1: the
// store's default).
inline std::unique_ptr<spec::v1_0::DirFrontend> loadedStore(const QString &root, int workers = -1)
{
    auto store = std::make_unique<spec::v1_0::DirFrontend>(QDir(root));
    if (workers >= 0)
        store->loadWorkers = workers;
    store->load();
    return store;
}

} // namespace bench
