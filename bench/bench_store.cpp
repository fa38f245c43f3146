// Times the in-memory store through its public interface against
// std::map<QByteArray, int> on the same keys: inserting (the store checks
// each key against the schema and creates its value), hits, misses, walks
// over prefix ranges by rank, removing prefix ranges and destroying the
// whole store. The keys are shaped like a loaded edition's and are valid
// keys of schema 1.0, inserted once in the order the directory loader
// produces them and once shuffled. A small last section times the bare store
// tree's insert, which is what the store adds its key check to.
//
// Every figure is the best of three rounds, in nanoseconds per operation;
// the ratio is store / map.
#include "benchreport.h"

#include "keyeditor.h"
#include "memoryfrontend.h"
#include "spec_v1_0.h"
#include "storetree.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace spec::v1_0;
using Map = std::map<QByteArray, int>;

const int rounds = 3;

// One object category: its keys, how many types it has (0: untyped), its
// property enumeration and its share of the store's entries.
struct Category
{
    const spec::KeyDecl *classDecl;
    const spec::KeyDecl *objectDecl;
    quint64 types;
    const spec::DeclType *properties;
    double share;
};

// Returns the bytes of a key of `decl` whose fields after the key-type byte
// hold `numbers` and then, when given, the class key's `name`. KeyEditor refuses enum
// numbers out of range, so every key made here is valid in the schema.
QByteArray makeKey(const spec::KeyDecl &decl, std::initializer_list<quint64> numbers,
                   const QString &name = QString())
{
    KeyEditor key(&decl);
    unsigned field = 1;
    for (quint64 number : numbers)
        key.setUInt(field++, number);
    if (!name.isNull())
        key.setString(field, name);
    return key.bytes();
}

// A name of 5 to 30 UTF-8 bytes; about one in three holds non-ASCII letters.
QString randomName(std::mt19937 &random)
{
    static const char *const ascii[] = {"a", "e", "i", "o", "u", "b", "d", "k", "l", "m",
                                        "n", "r", "s", "t", "h", " ", "-"};
    static const char *const accented[] = {"\xc3\xa4", "\xc3\xb6", "\xc3\xbc", "\xc3\x9f",
                                           "\xc3\xa9", "\xce\xbb", "\xce\xb5", "\xcf\x89"};
    const int length = 5 + int(random() % 26);
    const bool nonAscii = random() % 3 == 0;
    QByteArray name;
    name.append(char('A' + random() % 26));
    while (name.size() < length) {
        const char *piece = nonAscii && random() % 4 == 0
                                ? accented[random() % (sizeof(accented) / sizeof(*accented))]
                                : ascii[random() % (sizeof(ascii) / sizeof(*ascii))];
        if (name.size() + int(qstrlen(piece)) > 30)
            break;
        name.append(piece);
    }
    while (name.size() < 5)
        name.append('x');
    return QString::fromUtf8(name);
}

struct Workload
{
    std::vector<QByteArray> loaderOrder;
    std::vector<QByteArray> shuffled;
    std::vector<QByteArray> hits;       // fresh copies of the stored keys, shuffled
    std::vector<QByteArray> misses;     // keys near the stored ones, none stored
    std::vector<QByteArray> shortWalks; // one object's or letter's values, a dozen each
    std::vector<QByteArray> longWalks;  // a category's class keys, a book's letters
    std::vector<QByteArray> removals;   // every other object's and letter's values
};

// Builds the keys the directory loader would store for an edition of about
// `entries` values, in its order: persons, locations, bibliography, letters,
// philological and historical comments, introduction. Ids are handed out in
// that order, one counter for objects, books, letters and annotations.
class WorkloadBuilder
{
public:
    WorkloadBuilder(size_t entries, quint32 seed)
        : _entries(entries)
        , _random(seed)
    {
    }

    Workload build()
    {
        const Category persons{&keyDecl_PersonClass, &keyDecl_PersonObject, 0, &declType_PersonPropertyId, 0.30};
        const Category locations{&keyDecl_LocationClass, &keyDecl_LocationObject, 2, &declType_LocationPropertyId, 0.10};
        const Category bibliography{&keyDecl_BibliographyClass, &keyDecl_BibliographyObject, 2,
                                    &declType_BibliographyPropertyId, 0.05};
        const Category philComments{&keyDecl_PhilCommentClass, &keyDecl_PhilCommentObject, 0,
                                    &declType_CommentPropertyId, 0.03};
        const Category histComments{&keyDecl_HistCommentClass, &keyDecl_HistCommentObject, 7,
                                    &declType_CommentPropertyId, 0.05};
        const Category intro{&keyDecl_IntroClass, &keyDecl_IntroObject, 0, &declType_IntroPropertyId, 0.02};
        addObjects(persons);
        addObjects(locations);
        addObjects(bibliography);
        addLetters(0.45);
        addObjects(philComments);
        addObjects(histComments);
        addObjects(intro, _entries); // the last category takes what rounding left
        finish();
        return std::move(_w);
    }

private:
    // Adds `key` unless the budget of the current category is spent.
    bool add(const QByteArray &key)
    {
        if (_w.loaderOrder.size() >= _budget)
            return false;
        if (_stored.insert(key).second)
            _w.loaderOrder.push_back(key);
        return true;
    }

    size_t budgetOf(double share) const
    {
        return std::min(_entries, _w.loaderOrder.size() + size_t(double(_entries) * share));
    }

    QByteArray freshClassKey(const Category &c, quint64 type)
    {
        for (;;) {
            const QString name = randomName(_random);
            const QByteArray key = c.types ? makeKey(*c.classDecl, {type}, name) : makeKey(*c.classDecl, {}, name);
            if (!_stored.count(key))
                return key;
        }
    }

    // Objects of one category until its share is used up; the typed
    // categories fill their types in enum order, as the loader reads them.
    void addObjects(const Category &c, size_t budget = 0)
    {
        const size_t first = _w.loaderOrder.size();
        _budget = budget ? budget : budgetOf(c.share);
        const size_t span = std::max<size_t>(1, _budget - first);
        while (_w.loaderOrder.size() < _budget) {
            const quint64 type = c.types ? 1 + (_w.loaderOrder.size() - first) * c.types / span : 0;
            const quint32 id = ++_ids;
            add(freshClassKey(c, type));
            _w.shortWalks.push_back(objectPrefix(c, id));
            const quint64 nProperties = c.properties->nEnumValues;
            for (quint64 property = 1; property <= nProperties; ++property) {
                const bool isSex = c.objectDecl == &keyDecl_PersonObject && property == 3;
                if (isSex) {
                    add(makeKey(*c.objectDecl, {id, property, 0}));
                    continue;
                }
                if (nProperties > 4 && _random() % 4 != 0)
                    continue; // persons and locations fill about a quarter of theirs
                add(makeKey(*c.objectDecl, {id, property, 1}));
                add(makeKey(*c.objectDecl, {id, property, 2}));
            }
            _objects.push_back({&c, id});
        }
        if (c.types == 0)
            _w.longWalks.push_back(makeKey(*c.classDecl, {}));
        else
            for (quint64 type = 1; type <= c.types; ++type)
                _w.longWalks.push_back(makeKey(*c.classDecl, {type}));
    }

    static QByteArray objectPrefix(const Category &c, quint32 id)
    {
        return makeKey(*c.objectDecl, {id});
    }

    // Books of about a hundred letters, each letter with its metadata,
    // translations, content and the comments of about six annotations.
    void addLetters(double share)
    {
        _budget = budgetOf(share);
        for (quint64 book = 1; _w.loaderOrder.size() < _budget; ++book) {
            const quint32 bookId = ++_ids;
            add(makeKey(keyDecl_TextBook, {book}));
            _w.longWalks.push_back(makeKey(keyDecl_TextLetter, {bookId}));
            for (quint64 letter = 1; letter <= 100 && _w.loaderOrder.size() < _budget; ++letter) {
                const quint32 letterId = ++_ids;
                add(makeKey(keyDecl_TextLetter, {bookId, letter}));
                for (quint64 property = 1; property <= 16; ++property) {
                    if (_random() % 2 == 0)
                        continue;
                    add(makeKey(keyDecl_TextMetadata, {letterId, property, 1}));
                    add(makeKey(keyDecl_TextMetadata, {letterId, property, 2}));
                }
                add(makeKey(keyDecl_TextTranslation, {letterId, 1}));
                add(makeKey(keyDecl_TextTranslation, {letterId, 2}));
                add(makeKey(keyDecl_TextContent, {letterId}));
                const int annotations = 3 + int(_random() % 7);
                for (int a = 0; a < annotations; ++a) {
                    const quint32 annotationId = ++_ids;
                    add(makeKey(keyDecl_TextComment, {letterId, annotationId, 1}));
                    add(makeKey(keyDecl_TextComment, {letterId, annotationId, 2}));
                }
                _w.shortWalks.push_back(makeKey(keyDecl_TextMetadata, {letterId}));
                _letters.push_back({bookId, letter});
            }
        }
    }

    // A key near the stored ones that is not stored itself.
    QByteArray missingKey()
    {
        for (;;) {
            QByteArray key;
            switch (_random() % 4) {
            case 0: { // a property the object does not have
                const auto &o = _objects[_random() % _objects.size()];
                const quint64 property = 1 + _random() % o.category->properties->nEnumValues;
                key = makeKey(*o.category->objectDecl, {o.id, property, 1 + _random() % 2});
                break;
            }
            case 1: { // an object id past the last one
                const auto &o = _objects[_random() % _objects.size()];
                key = makeKey(*o.category->objectDecl, {_ids + 1 + _random() % 1000, 2, 1});
                break;
            }
            case 2: { // another name
                const auto &o = _objects[_random() % _objects.size()];
                key = freshClassKey(*o.category, o.category->types ? 1 + _random() % o.category->types : 0);
                break;
            }
            default: { // a letter number past the book's last
                const auto &l = _letters[_random() % _letters.size()];
                key = makeKey(keyDecl_TextLetter, {l.bookId, 101 + l.number});
                break;
            }
            }
            if (!_stored.count(key))
                return key;
        }
    }

    void finish()
    {
        _w.shuffled = _w.loaderOrder;
        std::shuffle(_w.shuffled.begin(), _w.shuffled.end(), _random);
        for (const QByteArray &key : _w.shuffled)
            _w.hits.push_back(QByteArray(key.constData(), key.size()));
        for (size_t i = 0; i < _entries; ++i)
            _w.misses.push_back(missingKey());
        for (size_t i = 1; i < _w.shortWalks.size(); i += 2)
            _w.removals.push_back(_w.shortWalks[i]);
        std::vector<QByteArray> walks;
        for (size_t i = 0; i < _w.shortWalks.size(); i += 3)
            walks.push_back(_w.shortWalks[i]);
        _w.shortWalks.swap(walks);
    }

    struct ObjectRef
    {
        const Category *category;
        quint32 id;
    };
    struct LetterRef
    {
        quint32 bookId;
        quint64 number;
    };

    const size_t _entries;
    std::mt19937 _random;
    size_t _budget = 0;
    quint32 _ids = 0;
    std::set<QByteArray> _stored;
    std::vector<ObjectRef> _objects;
    std::vector<LetterRef> _letters;
    Workload _w;
};

enum Op { Insert, Hit, Miss, ShortWalk, LongWalk, Remove, Destroy, OpCount };
const char *const opNames[OpCount] = {"insert", "hit", "miss", "short prefix walk", "long prefix walk",
                                      "remove prefix", "destroy"};

struct Figures
{
    double ns[OpCount];
    bool consistent = true;
};

void keepBest(Figures &best, const Figures &round)
{
    for (int op = 0; op < OpCount; ++op)
        best.ns[op] = std::min(best.ns[op], round.ns[op]);
    best.consistent = best.consistent && round.consistent;
}

// One round of every operation on a fresh store; ns per entry or look-up.
// Walks count every entry visited; removal and destruction every entry gone.
Figures runStore(const Workload &w, const std::vector<QByteArray> &order)
{
    Figures f;
    auto *store = new MemoryFrontend(&metaSpec);
    f.ns[Insert] = bench::nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &key : order)
            sum += quintptr(store->value(key, true));
        bench::sink = sum;
    }) / double(order.size());
    f.consistent = store->count() == int(order.size());
    f.ns[Hit] = bench::nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &key : w.hits)
            sum += quintptr(store->value(key, false));
        bench::sink = sum;
    }) / double(w.hits.size());
    quintptr found = 0;
    f.ns[Miss] = bench::nanoseconds([&] {
        for (const QByteArray &key : w.misses)
            found += quintptr(store->value(key, false) != nullptr);
    }) / double(w.misses.size());
    f.consistent = f.consistent && found == 0;
    auto walk = [&](const std::vector<QByteArray> &prefixes) {
        size_t walked = 0;
        const double ns = bench::nanoseconds([&] {
            quintptr sum = 0;
            for (const QByteArray &prefix : prefixes) {
                store->forEachWithPrefix(prefix, [&](int, const QByteArray &key, spec::Value *value) {
                    sum += quintptr(key.size()) + quintptr(value);
                    ++walked;
                });
            }
            bench::sink = sum;
        });
        return ns / double(std::max<size_t>(walked, 1));
    };
    f.ns[ShortWalk] = walk(w.shortWalks);
    f.ns[LongWalk] = walk(w.longWalks);
    const int before = store->count();
    const double removeNs = bench::nanoseconds([&] {
        for (const QByteArray &prefix : w.removals)
            store->removePrefix(prefix);
    });
    const int left = store->count();
    f.ns[Remove] = removeNs / double(std::max(before - left, 1));
    f.ns[Destroy] = bench::nanoseconds([&] { delete store; }) / double(std::max(left, 1));
    return f;
}

// The same round on std::map; walks iterate from lower_bound to the limit.
Figures runMap(const Workload &w, const std::vector<QByteArray> &order)
{
    Figures f;
    auto *map = new Map;
    f.ns[Insert] = bench::nanoseconds([&] {
        int n = 0;
        for (const QByteArray &key : order)
            map->emplace(key, n++);
    }) / double(order.size());
    f.ns[Hit] = bench::nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &key : w.hits)
            sum += quintptr(map->find(key)->second);
        bench::sink = sum;
    }) / double(w.hits.size());
    f.ns[Miss] = bench::nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &key : w.misses)
            sum += quintptr(map->find(key) != map->end());
        bench::sink = sum;
    }) / double(w.misses.size());
    auto walk = [&](const std::vector<QByteArray> &prefixes) {
        size_t walked = 0;
        const double ns = bench::nanoseconds([&] {
            quintptr sum = 0;
            for (const QByteArray &prefix : prefixes) {
                const auto end = map->lower_bound(bench::prefixLimit(prefix));
                for (auto it = map->lower_bound(prefix); it != end; ++it) {
                    const QByteArray key = it->first;
                    sum += quintptr(key.size()) + quintptr(it->second);
                    ++walked;
                }
            }
            bench::sink = sum;
        });
        return ns / double(std::max<size_t>(walked, 1));
    };
    f.ns[ShortWalk] = walk(w.shortWalks);
    f.ns[LongWalk] = walk(w.longWalks);
    const size_t before = map->size();
    const double removeNs = bench::nanoseconds([&] {
        for (const QByteArray &prefix : w.removals)
            map->erase(map->lower_bound(prefix), map->lower_bound(bench::prefixLimit(prefix)));
    });
    const size_t left = map->size();
    f.ns[Remove] = removeNs / double(std::max<size_t>(before - left, 1));
    f.ns[Destroy] = bench::nanoseconds([&] { delete map; }) / double(std::max<size_t>(left, 1));
    return f;
}

// ns per insert of the bare store tree (no key check, no value) and of
// std::map, best of the rounds each.
struct TreeInsert
{
    double tree;
    double map;
};

TreeInsert timeTreeInsert(const std::vector<QByteArray> &order)
{
    TreeInsert t;
    t.tree = 0;
    for (int round = 0; round < rounds; ++round) {
        StoreNode *root = nullptr;
        // The tree never dereferences its values, so counting numbers do.
        const double ns = bench::nanoseconds([&] {
            quintptr n = 0;
            for (const QByteArray &key : order)
                storeInsert(root, key, reinterpret_cast<spec::Value *>(++n * 16));
        });
        freeStoreTree(root);
        t.tree = round == 0 ? ns : std::min(t.tree, ns);
    }
    t.map = bench::bestOf(rounds, [&] {
        Map map;
        int n = 0;
        for (const QByteArray &key : order)
            map.emplace(key, n++);
    });
    return t;
}

// Returns false when the store disagreed with the workload.
bool report(size_t entries, const char *orderName, const Workload &w, const std::vector<QByteArray> &order)
{
    Figures store = runStore(w, order);
    Figures map = runMap(w, order);
    for (int round = 1; round < rounds; ++round) {
        keepBest(store, runStore(w, order));
        keepBest(map, runMap(w, order));
    }
    std::printf("%zu entries, %s inserts (%zu short walks, %zu long walks, %zu prefix removals)\n", entries,
                orderName, w.shortWalks.size(), w.longWalks.size(), w.removals.size());
    std::printf("  %-22s %12s %12s %8s\n", "operation", "store ns/op", "map ns/op", "ratio");
    for (int op = 0; op < OpCount; ++op)
        std::printf("  %-22s %12.1f %12.1f %8.2f\n", opNames[op], store.ns[op], map.ns[op],
                    store.ns[op] / map.ns[op]);
    bench::printGoal("insert with key check and value creation", store.ns[Insert] / map.ns[Insert], 4.0);
    bench::printGoal("hit", store.ns[Hit] / map.ns[Hit], 1.5);
    bench::printGoal("miss", store.ns[Miss] / map.ns[Miss], 1.5);
    bench::printGoal("short prefix walk", store.ns[ShortWalk] / map.ns[ShortWalk], 2.0);
    bench::printGoal("long prefix walk", store.ns[LongWalk] / map.ns[LongWalk], 2.0);
    if (!store.consistent)
        std::printf("  ERROR: the store lost inserted keys or found keys that were never stored\n");
    std::printf("\n");
    return store.consistent;
}

void reportTreeInsert(size_t entries, const Workload &w)
{
    const TreeInsert loader = timeTreeInsert(w.loaderOrder);
    const TreeInsert shuffled = timeTreeInsert(w.shuffled);
    std::printf("%zu entries, bare store tree insert (storeInsert, no key check, no value)\n", entries);
    std::printf("  %-22s %12s %12s %8s\n", "order", "tree ns/op", "map ns/op", "ratio");
    std::printf("  %-22s %12.1f %12.1f %8.2f\n", "loader-order", loader.tree / double(entries),
                loader.map / double(entries), loader.tree / loader.map);
    std::printf("  %-22s %12.1f %12.1f %8.2f\n", "shuffled", shuffled.tree / double(entries),
                shuffled.map / double(entries), shuffled.tree / shuffled.map);
    bench::printGoal("bare tree insert, loader order", loader.tree / loader.map, 1.5);
    bench::printGoal("bare tree insert, shuffled", shuffled.tree / shuffled.map, 1.5);
    std::printf("\n");
}

} // namespace

int main()
{
    bool consistent = true;
    for (size_t entries : {size_t(20000), size_t(200000)}) {
        const Workload w = WorkloadBuilder(entries, 1789u).build();
        consistent = report(entries, "loader-order", w, w.loaderOrder) && consistent;
        consistent = report(entries, "shuffled", w, w.shuffled) && consistent;
        reportTreeInsert(entries, w);
    }
    return consistent ? 0 : 1;
}
