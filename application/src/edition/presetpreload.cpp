#include "edition/presetpreload.h"

#include "datadirlock.h"
#include "dirfrontend_v1_0.h"
#include "edition/usersettings.h"
#include "shell/inifile.h"

#include <QDir>

#include <chrono>
#include <future>

namespace {

struct Preload
{
    QString dir;
    std::future<PresetPreload::Edition> edition;
};

Preload &preload()
{
    static Preload instance;
    return instance;
}

} // namespace

void PresetPreload::start()
{
    const QString dir = UserSettings().presetDirectory();
    if (dir.isEmpty() || !IniFile(dir).isValid())
        return;
    Preload &p = preload();
    p.dir = dir;
    // In the order an open locks and loads, so that the first failure is the same.
    p.edition = std::async(std::launch::async, [dir] {
        Edition edition;
        edition.store = std::make_unique<spec::v1_0::DirFrontend>(QDir(dir));
        edition.lock = std::make_unique<DataDirLock>(QDir(dir));
        edition.store->load();
        return edition;
    });
}

PresetPreload::Edition PresetPreload::take(const QString &dir)
{
    Preload &p = preload();
    if (!p.edition.valid())
        return Edition();
    if (dir != p.dir) {
        drop();
        return Edition();
    }
    // On a busy machine the warming would take a core from the load.
    HeapWarmup warmup;
    warmup.warmWhile(
        [&p](std::chrono::milliseconds pause) { return p.edition.wait_for(pause) != std::future_status::ready; },
        [] { return HeapWarmup::machineHasCoreToSpare() ? HeapWarmup::eighthOfResident() : 0; });
    Edition edition = p.edition.get();
    edition.warmHeap = std::move(warmup);
    return edition;
}

void PresetPreload::drop()
{
    Preload &p = preload();
    if (!p.edition.valid())
        return;
    try {
        p.edition.get();
    } catch (...) {
        // Nobody opened the directory, so nobody is told why it failed.
    }
}
