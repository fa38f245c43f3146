// Times the search of a whole edition against baselines measured in the
// same run, on the seeded synthetic edition (20,000 objects and 5,000
// letters by default, values in English and German):
//   B2  the same store look-ups over the same keys, built beforehand, with
//       QString::indexOf on each text found (a multi-line value's lines
//       joined first): what any search must do;
//   B3  filling a bare QTableWidget with as many rows of four plain cells as
//       the search lists, with the same texts.
// Goals: a search that finds nothing within 1.5x of B2; an empty search
// text, which lists every value, through the window within 1.5x of B2 + B3.
//
// Usage: bench_search [--objects N] [--letters N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchreport.h"

#include "dataitem.h"
#include "dirfrontend_v1_0.h"
#include "benchedition.h"
#include "benchtree.h"
#include "editiongenerator.h"
#include "editionsearch.h"
#include "letteritem.h"
#include "editorcontext.h"
#include "keyeditor.h"
#include "languages.h"
#include "searchform.h"
#include "bibliographyrootitem.h"
#include "histrootitem.h"
#include "locationrootitem.h"
#include "personrootitem.h"
#include "philrootitem.h"
#include "textrootitem.h"
#include "values_v1_0.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

const int rounds = 3;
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
    const spec::DeclType *properties = decl->fields[2].type;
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

void printTime(const char *what, double time, double baseline, const char *of)
{
    std::printf("  %-44s %9.1f  %6.2fx of %s\n", what, time / 1e6, time / baseline, of);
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

    auto store = std::make_unique<DirFrontend>(QDir(temporary.path()));
    store->load();
    bench::ObjectTree built(store.get());
    EditorContext &context = built.context;

    const QVector<Lookup> lookups = searchLookups(context, store.get());
    SearchQuery none;
    none.text = nowhere;
    SearchQuery every;
    QVector<SearchHit> all = searchEdition(context, every);
    QVector<QStringList> rows;
    rows.reserve(all.size());
    for (const SearchHit &hit : all)
        rows.append({itemTitle(hit.item), languageIdentifier(hit.language), hit.property, hit.value});
    const int listed = all.size();
    all.clear();
    std::printf("store: %d entries; the search looks up %d keys and lists %d values\n", store->count(),
                lookups.size(), listed);

    int found = 0;
    const double b2None = bench::bestOf(rounds, [&] { found += lookUpAndFind(store.get(), lookups, nowhere); });
    const double b2Every = bench::bestOf(rounds, [&] { found += lookUpAndFind(store.get(), lookups, QString()); });
    QTableWidget bare;
    const double b3 = bench::bestOf(rounds, [&] { fillBareTable(&bare, rows); });
    bare.clear();
    bare.setRowCount(0);

    const double searchNone = bench::bestOf(rounds, [&] { found += searchEdition(context, none).size(); });
    SearchQuery pattern = none;
    pattern.text = QStringLiteral("zq[#]nowhere#qz");
    pattern.regularExpression = true;
    const double searchPattern = bench::bestOf(rounds, [&] { found += searchEdition(context, pattern).size(); });
    const double searchEvery = bench::bestOf(rounds, [&] { found += searchEdition(context, every).size(); });

    SearchForm form(&context, nullptr);
    const double windowNone = bench::bestOf(rounds, [&] { found += searchThroughWindow(&form, nowhere); });
    const double windowEvery = bench::bestOf(rounds, [&] { found += searchThroughWindow(&form, QString()); });
    bench::sink = quintptr(found);

    std::printf("best of %d rounds, wall-clock ms\n", rounds);
    std::printf("  %-44s %9.1f  (baseline)\n", "B2: look-ups + indexOf, no text found", b2None / 1e6);
    std::printf("  %-44s %9.1f  (baseline)\n", "B2: look-ups + indexOf, every text found", b2Every / 1e6);
    std::printf("  %-44s %9.1f  (baseline)\n", "B3: fill a bare table", b3 / 1e6);
    printTime("search, no hits", searchNone, b2None, "B2");
    printTime("search, pattern, no hits", searchPattern, b2None, "B2");
    printTime("search, empty text (every value)", searchEvery, b2Every, "B2");
    printTime("window, no hits", windowNone, b2None, "B2");
    printTime("window, empty text (every value)", windowEvery, b2Every + b3, "B2 + B3");
    bench::printGoal("search with no hits / B2", searchNone / b2None, 1.5);
    bench::printGoal("window with no hits / B2", windowNone / b2None, 1.5);
    bench::printGoal("window, empty text / (B2 + B3)", windowEvery / (b2Every + b3), 1.5);
    return 0;
}
