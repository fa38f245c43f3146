// Times what the object tree of a whole edition costs against what the store
// alone costs, on the seeded synthetic edition (20,000 objects and 5,000
// letters by default), the sides taking turns round by round:
//   - start-up: the main window opening its preset directory until the
//     window with the filled tree has been drawn, against loading the
//     edition into a store;
//   - the tree alone (roots, groups, items and the completer's model, as the
//     central widget builds them) on a loaded store, against the same load;
//     destroying the tree afterwards is not timed;
//   - File > Close of the started window, against freeing a loaded store;
//   - renaming a person in an open window (store, tree, completer), against
//     re-keying the same person's reference in the store alone, which is the
//     rename's file work (its old file removed, its new one written).
// Goals: start-up within 1.25x of the load, the tree within 0.1x of it,
// Close within 1.5x of freeing the store, a rename within 3x of its file work.
// The C library's allocator merges the small blocks freed so far when it is
// next asked for a large one: each side starts after such a request and ends
// with one, so that it pays for merging what it freed, and not for what
// another side freed.
//
// Usage: bench_tree [--objects N] [--letters N] [--rounds N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; the
// per-user settings go to a temporary folder.
#include "benchreport.h"

#include "benchedition.h"
#include "benchstore.h"
#include "benchtree.h"
#include "dirfrontend_v1_0.h"
#include "edition/usersettings.h"
#include "editiongenerator.h"
#include "shell/centralwidget.h"
#include "shell/inifile.h"
#include "shell/mainwindow.h"
#include "tree/objectitem.h"
#include "tree/personrootitem.h"
#include "tree/treeactions.h"
#include "tree/treeediting.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using spec::v1_0::DirFrontend;

const int defaultRounds = 5;
const int renameRounds = 21;
const qint64 paintTimeoutMs = 120000;

// Asks the allocator for a large block and gives it back: the allocator
// merges the small blocks this thread freed before (and, unlike
// malloc_trim, keeps the memory it holds). Held in a volatile, the block
// cannot be optimised away.
void mergeFreedBlocks()
{
    void *volatile block = std::malloc(1 << 16);
    std::free(block);
}

// Returns the time `work` and merging the blocks it freed take, in nanoseconds.
template <typename Work>
double settledNanoseconds(Work &&work)
{
    mergeFreedBlocks();
    return bench::nanoseconds([&] {
        work();
        mergeFreedBlocks();
    });
}

// Notes whether the widget it watches has received a paint event.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

// Starts the program as main does, on the preset directory. Returns the
// window once its tree has been drawn, null when the directory did not open
// or nothing was drawn.
std::unique_ptr<MainWindow> startProgram()
{
    auto window = std::make_unique<MainWindow>();
    if (!window->openCentralWidget())
        return nullptr;
    PaintWatch watch(window->openCentralWidget()->editorContext()->treeWidget->viewport());
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (!watch.painted && waited.elapsed() < paintTimeoutMs)
        QCoreApplication::processEvents();
    return watch.painted ? std::move(window) : nullptr;
}

void closeDirectory(MainWindow *window)
{
    window->findChild<QAction *>(QStringLiteral("action_Close"))->trigger();
}

// The file work of renaming `item` to `name`: its reference re-keyed in the
// store (which rewrites its file), the item told its new key.
void rekeyInStore(ObjectItem *item, const QString &name)
{
    const QByteArray key = treeactions::classKey(item->key, item->classDecl, name);
    item->context->frontend->moveValue(item->key, key);
    item->key = key;
}

// Returns true iff every object item has its name in the completer, the
// completer holds nothing else and is sorted, and the persons are sorted.
bool treeAndCompleterInOrder(const EditorContext &context)
{
    const QAbstractItemModel *model = context.completer->model();
    int objects = 0;
    for (QTreeWidgetItemIterator it(context.treeWidget); *it; ++it) {
        if (const auto *object = dynamic_cast<const ObjectItem *>(*it)) {
            ++objects;
            if (object->completerItem->text() != object->text(0) || object->completerItem->row() < 0)
                return false;
        }
    }
    for (int row = 1; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() < model->index(row - 1, 0).data().toString())
            return false;
    }
    const QTreeWidgetItem *persons = context.personRoot;
    for (int index = 1; index < persons->childCount(); ++index) {
        if (*persons->child(index) < *persons->child(index - 1))
            return false;
    }
    return objects == model->rowCount();
}

int countItems(QTreeWidget *tree)
{
    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++items;
    return items;
}

int run(const QString &edition, int rounds)
{
    bench::Samples loads, trees, starts, frees, closes;
    int items = 0;
    for (int round = 0; round < rounds; ++round) {
        // Which side goes first changes from round to round: the first one
        // meets another state of the heap than the second.
        const bool startFirst = round % 2 == 1;
        std::unique_ptr<MainWindow> window;
        const auto start = [&] { starts.add(settledNanoseconds([&] { window = startProgram(); })); };
        if (startFirst)
            start();
        std::unique_ptr<DirFrontend> store;
        loads.add(settledNanoseconds([&] { store = bench::loadedStore(edition); }));
        std::unique_ptr<bench::ObjectTree> tree;
        trees.add(settledNanoseconds([&] { tree = std::make_unique<bench::ObjectTree>(store.get()); }));
        items = countItems(&tree->tree);
        tree.reset();
        if (!startFirst)
            start();
        if (!window) {
            std::fprintf(stderr, "the preset directory did not open, or its tree was not drawn\n");
            return 1;
        }
        const auto close = [&] { closes.add(settledNanoseconds([&] { closeDirectory(window.get()); })); };
        if (startFirst)
            close();
        frees.add(settledNanoseconds([&] { store.reset(); }));
        if (!startFirst)
            close();
    }

    std::unique_ptr<MainWindow> window = startProgram();
    if (!window)
        return 1;
    const EditorContext &context = *window->openCentralWidget()->editorContext();
    QTreeWidgetItem *persons = context.personRoot;
    auto *person = dynamic_cast<ObjectItem *>(persons->child(persons->childCount() / 2));
    bench::Samples fileWork, renames;
    for (int round = 0; round < renameRounds; ++round) {
        // The name moves the item across all persons, to the front and back.
        const QString name = QString::fromLatin1(round % 2 ? "Aaaa Bench %1" : "Zzzz Bench %1").arg(round);
        fileWork.add(settledNanoseconds([&] { rekeyInStore(person, QStringLiteral("Bench Store %1").arg(round)); }));
        renames.add(settledNanoseconds([&] { treeediting::renameObjectTo(person, name); }));
    }
    const bool inOrder = treeAndCompleterInOrder(context);
    const int personCount = persons->childCount();
    closeDirectory(window.get());

    std::printf("%d items in the tree, %d persons\n", items, personCount);
    std::printf("%d rounds taking turns, medians in ms\n", rounds);
    const double start = bench::printInterleaved("start to drawn tree", starts, "load the edition", loads, "ms", 1e6);
    const double tree = bench::printInterleaved("build the tree", trees, "load the edition", loads, "ms", 1e6);
    const double close = bench::printInterleaved("File > Close", closes, "free the store", frees, "ms", 1e6);
    std::printf("%d renames taking turns with their file work, medians in ms\n", renameRounds);
    const double rename =
        bench::printInterleaved("rename a person", renames, "its file work (store)", fileWork, "ms", 1e6);
    std::printf("  after the renames the tree and the completer are sorted and complete: %s\n",
                inOrder ? "yes" : "NO");
    std::printf("goals\n");
    bench::printGoal("start to drawn tree / load", start, 1.25);
    bench::printGoal("tree build / load", tree, 0.1);
    bench::printGoal("File > Close / free the store", close, 1.5);
    bench::printGoal("rename / its file work", rename, 3.0);
    return inOrder ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);

    const bench::GeneratedEdition edition(argc, argv);
    QTemporaryDir settings;
    if (!edition.isWritten() || !settings.isValid())
        return 1;
    if (!IniFile(edition.path()).write(edition.path())) {
        std::fprintf(stderr, "cannot write the marker of %s\n", qPrintable(edition.path()));
        return 1;
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    UserSettings().setValue(UserSettings::presetDirectoryKey, edition.path());
    try {
        return run(edition.path(), bench::roundsFromArguments(argc, argv, defaultRounds));
    } catch (const Exception &e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.message));
        return 1;
    }
}
