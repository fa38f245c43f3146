// Times building the object tree of a whole edition against loading it, in
// the same run: the seeded synthetic edition (20,000 objects and 5,000
// letters by default) is loaded into a directory store, and the seven roots
// of the tree, with their groups, items and the completer's model, are built
// on it as the central widget builds them. Goal: the tree takes under a
// quarter of the load, so that opening an edition (load and tree) stays
// within 1.25x of the load alone.
//
// Usage: bench_tree [--objects N] [--letters N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchreport.h"

#include "dirfrontend_v1_0.h"
#include "benchedition.h"
#include "benchtree.h"
#include "editiongenerator.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const int rounds = 3;

// Builds the tree as the central widget does; returns the number of items.
int buildTree(spec::v1_0::DirFrontend *store)
{
    bench::ObjectTree built(store);
    int items = 0;
    for (QTreeWidgetItemIterator it(&built.tree); *it; ++it)
        ++items;
    bench::sink = quintptr(items);
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);

    const EditionGenerator::Shape shape = bench::shapeFromArguments(argc, argv);
    QTemporaryDir temporary;
    if (!temporary.isValid() || !bench::writeEdition(shape, temporary.path()))
        return 1;

    // Each round loads into a fresh store; destroying the previous one is
    // not timed.
    std::unique_ptr<spec::v1_0::DirFrontend> store;
    double load = 0;
    for (int round = 0; round < rounds; ++round) {
        store.reset();
        const double time = bench::nanoseconds([&] {
            store = std::make_unique<spec::v1_0::DirFrontend>(QDir(temporary.path()));
            store->load();
        });
        load = round == 0 ? time : std::min(load, time);
    }
    int items = 0;
    const double tree = bench::bestOf(rounds, [&] { items = buildTree(store.get()); });

    std::printf("best of %d rounds, wall-clock ms\n", rounds);
    std::printf("  load the edition           %9.1f  (baseline)\n", load / 1e6);
    std::printf("  build the tree (%6d items) %8.1f  %6.2fx of the load\n", items, tree / 1e6, tree / load);
    std::printf("  open = load + tree         %9.1f  %6.2fx of the load\n", (load + tree) / 1e6, (load + tree) / load);
    const auto goal = [](const char *what, double ratio, double limit) {
        std::printf("  goal: %-30s %6.2fx  (< %.2fx)  %s\n", what, ratio, limit, ratio < limit ? "met" : "MISSED");
    };
    goal("tree build / load", tree / load, 0.25);
    goal("(load + tree) / load", (load + tree) / load, 1.25);
    return 0;
}
