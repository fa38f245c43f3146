// Times the search of a whole edition against baselines measured in the
// same run, on the seeded synthetic edition (20,000 objects and 5,000
// letters by default, values in English and German), the sides taking turns
// round by round:
//   M   memmem of the search text over all the edition's files, read into
//       memory beforehand: the least that looking at every byte costs;
//   B2  a store look-up of every key that can hold a searched text (every
//       property in every language of every object, every annotation's
//       comment in every language), with QString::indexOf on each text
//       found (a multi-line value's lines joined first);
//   B3  filling a bare QTableWidget with as many rows of four plain cells as
//       the search lists, with the same texts.
// Goals: a search that finds nothing within 20x of M and within 1.5x of B2;
// an empty search text, which lists every value, through the window within
// 1.5x of B2 + B3.
//
// Usage: bench_search [--objects N] [--letters N] [--rounds N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchreport.h"

#include "benchedition.h"
#include "benchtree.h"
#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "edition/languages.h"
#include "editiongenerator.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "search/editionsearch.h"
#include "search/searchform.h"
#include "tree/bibliographyrootitem.h"
#include "tree/dataitem.h"
#include "tree/histrootitem.h"
#include "tree/letteritem.h"
#include "tree/locationrootitem.h"
#include "tree/personrootitem.h"
#include "tree/philrootitem.h"
#include "tree/textrootitem.h"
#include "values_v1_0.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

const int defaultRounds = 5;
const QString nowhere = QStringLiteral("zq#nowhere#qz");

// One look-up of the search: a text key with its value class, or (class
// null) a letter's content, read for its annotation records.
struct Lookup
{
    QByteArray key;
    const spec::ValueType *valueType;
};

QByteArray keyOf(const spec::KeyDecl *decl, std::initializer_list<quint64> fields)
{
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(decl, false);
    unsigned field = 1;
    for (quint64 value : fields)
        key.typedSetUInt(decl, field++, value);
    return key.bytes();
}

void addPropertyLookups(QVector<Lookup> *lookups, const spec::KeyDecl *decl, quint64 id)
{
    const spec::DeclType *properties = decl->fields[propertyField].type;
    for (quint64 property = 1; property <= properties->nEnumValues; ++property) {
        for (quint64 language : {1, 2}) {
            const KeyEditor key(&metaSpec, keyOf(decl, {id, property, language}));
            const spec::ValueType *type = key.valueType();
            if (type == &valueType_TextLine || type == &valueType_TextMultiline)
                lookups->append({key.bytes(), type});
        }
    }
}

// The keys the search looks up, in its order, for every category and both languages.
QVector<Lookup> searchLookups(const EditorContext &context, SyncFrontend *store)
{
    QVector<Lookup> lookups;
    const auto objectsUnder = [](QTreeWidgetItem *root, int depth) {
        QList<const DataItem *> objects;
        for (int i = 0; i < root->childCount(); ++i) {
            if (depth == 1)
                objects << dynamic_cast<const DataItem *>(root->child(i));
            else
                for (int j = 0; j < root->child(i)->childCount(); ++j)
                    objects << dynamic_cast<const DataItem *>(root->child(i)->child(j));
        }
        return objects;
    };
    const std::vector<std::tuple<QTreeWidgetItem *, int, const spec::KeyDecl *>> walk = {
        {context.personRoot, 1, &keyDecl_PersonObject},
        {context.locationRoot, 2, &keyDecl_LocationObject},
        {context.bibliographyRoot, 2, &keyDecl_BibliographyObject},
        {context.philRoot, 1, &keyDecl_PhilCommentObject},
        {context.histRoot, 2, &keyDecl_HistCommentObject},
        {context.textRoot, 2, &keyDecl_TextMetadata}};
    for (const auto &step : walk) {
        for (const DataItem *object : objectsUnder(std::get<0>(step), std::get<1>(step)))
            addPropertyLookups(&lookups, std::get<2>(step), object->id);
    }
    for (const DataItem *letter : objectsUnder(context.textRoot, 2)) {
        const QByteArray contentKey = keyOf(&keyDecl_TextContent, {letter->id});
        lookups.append({contentKey, nullptr});
        const auto *content = store->typedValue<value_TextAnnotated>(contentKey, false);
        if (!content)
            continue;
        for (const Annotation &annotation : content->comments) {
            for (quint64 language : {1, 2})
                lookups.append({keyOf(&keyDecl_TextComment, {letter->id, annotation.id, language}),
                                &valueType_TextMultiline});
        }
    }
    return lookups;
}

// B2: returns the number of texts holding `needle`.
int lookUpAndFind(SyncFrontend *store, const QVector<Lookup> &lookups, const QString &needle)
{
    int found = 0;
    for (const Lookup &lookup : lookups) {
        spec::Value *value = store->value(lookup.key, false);
        if (!value || !lookup.valueType)
            continue;
        const QString text = lookup.valueType == &valueType_TextLine
            ? static_cast<value_TextLine *>(value)->text
            : static_cast<value_TextMultiline *>(value)->text.join(QLatin1Char('\n'));
        found += text.indexOf(needle, 0, Qt::CaseInsensitive) >= 0 ? 1 : 0;
    }
    return found;
}

// B3: clears `table` and fills it with one row of four plain cells per entry.
void fillBareTable(QTableWidget *table, const QVector<QStringList> &rows)
{
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(4);
    table->setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 4; ++column)
            table->setItem(row, column, new QTableWidgetItem(rows[row][column]));
    }
}

int searchThroughWindow(SearchForm *form, const QString &text)
{
    form->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(text);
    form->search();
    return form->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->rowCount();
}

// Returns every file of the edition under `root`, one after the other.
QByteArray editionBytes(const QString &root)
{
    QByteArray bytes;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

// M: returns the number of times `needle` occurs in `bytes`.
int memmemCount(const QByteArray &bytes, const QByteArray &needle)
{
    int found = 0;
    const char *at = bytes.constData();
    const char *end = at + bytes.size();
    while (const void *hit = memmem(at, size_t(end - at), needle.constData(), size_t(needle.size()))) {
        ++found;
        at = static_cast<const char *>(hit) + 1;
    }
    return found;
}

// One side of the comparisons: its samples and the work timed.
struct Side
{
    bench::Samples samples;
    std::function<void()> work;
};

} // namespace

int main(int argc, char **argv)
{
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);

    const bench::GeneratedEdition temporary(argc, argv);
    const int rounds = bench::roundsFromArguments(argc, argv, defaultRounds);
    if (!temporary.isWritten())
        return 1;

    auto store = std::make_unique<DirFrontend>(QDir(temporary.path()));
    store->load();
    bench::ObjectTree built(store.get());
    EditorContext &context = built.context;

    const QByteArray bytes = editionBytes(temporary.path());
    const QVector<Lookup> lookups = searchLookups(context, store.get());
    SearchQuery none;
    none.text = nowhere;
    SearchQuery pattern = none;
    pattern.text = QStringLiteral("zq[#]nowhere#qz");
    pattern.regularExpression = true;
    SearchQuery every;
    QVector<SearchHit> all = searchEdition(context, every);
    QVector<QStringList> rows;
    rows.reserve(all.size());
    for (const SearchHit &hit : all)
        rows.append({itemTitle(hit.item), languageIdentifier(hit.language), hit.property, hit.value});
    const int listed = all.size();
    all.clear();
    std::printf("store: %d entries; %.1f MB of files in memory; B2 looks up %d keys; the search lists %d values\n",
                store->count(), bytes.size() / 1e6, lookups.size(), listed);

    int found = 0;
    QTableWidget bare;
    // Each window shows the rows of its own last search, which its next
    // search clears: the one that finds nothing has none to clear.
    SearchForm formNone(&context, nullptr);
    SearchForm formEvery(&context, nullptr);
    Side memmemNone{{}, [&] { found += memmemCount(bytes, nowhere.toUtf8()); }};
    Side b2None{{}, [&] { found += lookUpAndFind(store.get(), lookups, nowhere); }};
    Side b2Every{{}, [&] { found += lookUpAndFind(store.get(), lookups, QString()); }};
    Side b2b3Every{{}, [&] {
                       found += lookUpAndFind(store.get(), lookups, QString());
                       fillBareTable(&bare, rows);
                   }};
    Side searchNone{{}, [&] { found += searchEdition(context, none).size(); }};
    Side searchPattern{{}, [&] { found += searchEdition(context, pattern).size(); }};
    Side searchEvery{{}, [&] { found += searchEdition(context, every).size(); }};
    Side windowNone{{}, [&] { found += searchThroughWindow(&formNone, nowhere); }};
    Side windowEvery{{}, [&] { found += searchThroughWindow(&formEvery, QString()); }};
    Side *const sides[] = {&memmemNone, &searchNone, &searchPattern, &b2None, &b2Every,
                           &searchEvery, &windowNone, &b2b3Every, &windowEvery};
    for (int round = 0; round < rounds; ++round) {
        for (Side *side : sides)
            side->samples.add(bench::nanoseconds(side->work));
    }
    bench::sink = quintptr(found);

    std::printf("%d rounds taking turns, medians in ms\n", rounds);
    const auto compare = [](const char *what, const Side &work, const char *baseline, const Side &base) {
        return bench::printInterleaved(what, work.samples, baseline, base.samples, "ms", 1e6);
    };
    const double againstBytes = compare("search, no hits", searchNone, "M: memmem over the files", memmemNone);
    compare("search, pattern, no hits", searchPattern, "M: memmem over the files", memmemNone);
    compare("search, every value", searchEvery, "M: memmem over the files", memmemNone);
    const double searchNoHits = compare("search, no hits", searchNone, "B2: look-ups, nothing found", b2None);
    compare("search, pattern, no hits", searchPattern, "B2: look-ups, nothing found", b2None);
    compare("search, every value", searchEvery, "B2: look-ups, all found", b2Every);
    const double windowNoHits = compare("window, no hits", windowNone, "B2: look-ups, nothing found", b2None);
    const double windowAll = compare("window, every value", windowEvery, "B2 + B3: look-ups, table", b2b3Every);
    std::printf("goals\n");
    bench::printGoal("search with no hits / M", againstBytes, 20.0);
    bench::printGoal("search with no hits / B2", searchNoHits, 1.5);
    bench::printGoal("window with no hits / B2", windowNoHits, 1.5);
    bench::printGoal("window, empty text / (B2 + B3)", windowAll, 1.5);
    return 0;
}
