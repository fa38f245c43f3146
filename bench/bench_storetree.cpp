// Times the ordered store tree against std::map on the same keys: inserts,
// hits, misses, walks over prefix ranges by rank, erasing prefix ranges by
// rank and freeing. Keys are shaped like an edition's: class keys with a
// name, object property keys with a 4-byte id, letter keys of 9 bytes. Each
// figure is the best of a few rounds; the ratio is tree / map.
#include "benchreport.h"
#include "storetree.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using Map = std::map<QByteArray, spec::Value *>;
using bench::nanoseconds;
using bench::sink;

// The benchmarks need only distinct non-null pointers, never real values: n = 0 gives address 16,
// n = 1 gives 32. Nothing here may dereference the result; the loops just add the addresses up.
spec::Value *fakeValue(quintptr n)
{
    return reinterpret_cast<spec::Value *>((n + 1) * 16);
}

void appendId(QByteArray &key, quint32 id)
{
    // The highest byte goes first, so that comparing keys byte by byte sorts them by ascending id:
    // 258 becomes 00 00 01 02 and follows 255, 00 00 00 ff.
    for (int shift = 24; shift >= 0; shift -= 8)
        key.append(char((id >> shift) & 0xff));
}

QByteArray randomName(std::mt19937 &random)
{
    static const char *const pieces[] = {"a", "e", "i", "o", "u", "b", "d", "k", "l", "m",
                                         "n", "r", "s", "t", "\xc3\xa4", "\xc3\xb6", "\xc3\xbc",
                                         "\xc3\x9f", "\xd0\xb4", " "};
    // A target of 5 to 30 bytes, not characters. Some pieces are two bytes long, so a name can end
    // one byte over its target, at 31 at most.
    const int length = 5 + int(random() % 26);
    QByteArray name;
    while (name.size() < length)
        name.append(pieces[random() % (sizeof(pieces) / sizeof(*pieces))]);
    return name;
}

QByteArray classKey(std::mt19937 &random)
{
    QByteArray key;
    // The first byte stays within 1 to 18, below the 0x13 of property keys and the 0x14 of letter
    // keys, so all class keys sort ahead of both.
    key.append(char(1 + random() % 18));
    key.append(char(1 + random() % 6));
    key.append(randomName(random));
    return key;
}

// Seven bytes: the tag, four of id, the property and the language. The first five must match what
// propertyPrefix builds, or the walks and erasures find no entries.
QByteArray propertyKey(quint32 id, int property, int language)
{
    QByteArray key;
    key.append(char(0x13));
    appendId(key, id);
    key.append(char(property));
    key.append(char(language));
    return key;
}

QByteArray propertyPrefix(quint32 id)
{
    QByteArray key;
    key.append(char(0x13));
    appendId(key, id);
    return key;
}

QByteArray letterKey(int book, int letter, int kind)
{
    // Book and letter are written high byte first, for the same ordering reason as ids. The zero
    // bytes at the end are part of the key, since QByteArray keeps its length separately.
    QByteArray key;
    key.append(char(0x14));
    key.append(char(book >> 8)).append(char(book & 0xff));
    key.append(char(letter >> 8)).append(char(letter & 0xff));
    key.append(char(kind)).append(char(1)).append(char(0)).append(char(0));
    return key;
}

// loaderOrder, shuffled and hits hold the same set of keys, which is what lets a run insert in
// either order and still find every hit. The runs take the workload as const, so all rounds see
// identical input.
struct Workload
{
    std::vector<QByteArray> loaderOrder;  // as the loader inserts: ids ascending
    std::vector<QByteArray> shuffled;
    std::vector<QByteArray> hits;         // fresh copies, shuffled
    std::vector<QByteArray> misses;       // near the stored keys, not stored
    std::vector<QByteArray> walkPrefixes;     // objects' property ranges, a few entries each
    std::vector<QByteArray> longWalkPrefixes; // class ranges, hundreds of entries each
    std::vector<QByteArray> erasePrefixes;
};

// About one class key and five property keys per object, one letter with
// eight files per ten objects.
Workload makeWorkload(size_t entries, std::mt19937 &random)
{
    Workload w;
    // Random class keys can repeat. Only the first occurrence is kept, so the number of keys
    // equals the number of entries a container will hold.
    std::set<QByteArray> seen;
    auto add = [&](const QByteArray &key) {
        if (seen.insert(key).second)
            w.loaderOrder.push_back(key);
    };
    quint32 objects = 0;
    while (w.loaderOrder.size() < entries) {
        const quint32 id = ++objects;
        add(classKey(random));
        for (int property = 1; property <= 3; ++property)
            add(propertyKey(id, property, 0));
        add(propertyKey(id, 4, 1));
        add(propertyKey(id, 4, 2));
        // The id is split into book and letter, so different ids never collide: 1230 gives book 1,
        // letter 230.
        if (id % 10 == 0) {
            for (int kind = 0; kind < 8; ++kind)
                add(letterKey(int(id / 1000), int(id % 1000), kind));
        }
    }
    // The last object may overshoot the target, by at most 13 keys (one class key, five properties
    // and eight letter files, less the one still wanted). Cutting here, before the copies below,
    // keeps all the lists consistent.
    w.loaderOrder.resize(entries);

    w.shuffled = w.loaderOrder;
    std::shuffle(w.shuffled.begin(), w.shuffled.end(), random);
    // Building from pointer and size copies the bytes. A plain QByteArray copy would share the
    // stored key's buffer, and lookups would then read memory that the container also uses.
    for (const QByteArray &key : w.shuffled)
        w.hits.push_back(QByteArray(key.constData(), key.size()));
    for (size_t i = 0; i < entries; ++i) {
        // Ids reach twice the number of objects, so misses fall both among the stored ids and
        // beyond them.
        const quint32 id = 1 + quint32(random() % (objects * 2));
        switch (random() % 4) {
        // Properties 5 to 7 are never stored, whatever the id, because objects get only 1 to 4.
        case 0: w.misses.push_back(propertyKey(id, 5 + int(random() % 3), 0)); break;
        // Adding objects puts the id past the last one stored.
        case 1: w.misses.push_back(propertyKey(id + objects, 1, 0)); break;
        case 2: w.misses.push_back(classKey(random)); break;
        // Stored letters have kinds 0 to 7, so kind 9 misses even when the book and letter exist.
        default: w.misses.push_back(letterKey(int(id / 1000), int(id % 1000), 9)); break;
        }
    }
    for (quint32 id = 1; id <= objects; id += 3)
        w.walkPrefixes.push_back(propertyPrefix(id));
    for (int type = 1; type <= 18; ++type)
        w.longWalkPrefixes.push_back(QByteArray(1, char(type)).append(char(1)));
    // Even ids only: about half of the property ranges go, spread across the tree, and the rest
    // stays for the timing of the free.
    for (quint32 id = 2; id <= objects; id += 2)
        w.erasePrefixes.push_back(propertyPrefix(id));
    return w;
}

// The values index Figures::ns and opNames, so the names must keep this order and OpCount must
// stay last.
enum Op { Insert, Hit, Miss, Walk, LongWalk, Erase, Free, OpCount };
const char *const opNames[OpCount] = {"insert", "hit", "miss", "short walk", "long walk",
                                      "prefix erase", "free"};

struct Figures
{
    double ns[OpCount];
};

// Runs every operation once on the tree; returns ns per operation.
Figures runTree(const Workload &w, const std::vector<QByteArray> &order)
{
    Figures f;
    StoreNode *root = nullptr;
    f.ns[Insert] = nanoseconds([&] {
        quintptr n = 0;
        for (const QByteArray &key : order)
            storeInsert(root, key, fakeValue(n++));
    }) / double(order.size());
    f.ns[Hit] = nanoseconds([&] {
        quintptr sum = 0;
        // The result is dereferenced unchecked, which relies on every hit key having been inserted
        // and nothing erased yet. The lookups must therefore stay ahead of the erase step.
        for (const QByteArray &key : w.hits)
            sum += quintptr(storeFind(root, key)->value);
        // Storing the sum in sink gives the loop a visible result, so the compiler can't drop the
        // lookups.
        sink = sum;
    }) / double(w.hits.size());
    f.ns[Miss] = nanoseconds([&] {
        quintptr sum = 0;
        // Only the returned pointer is added, not its value member, because a miss has no node to
        // read.
        for (const QByteArray &key : w.misses)
            sum += quintptr(storeFind(root, key));
        sink = sum;
    }) / double(w.misses.size());
    // Visits every entry of every range as the stores' callers do; returns
    // ns per entry visited, the bounds included.
    auto walk = [&](const std::vector<QByteArray> &prefixes) {
        size_t walked = 0;
        return nanoseconds([&] {
            quintptr sum = 0;
            for (const QByteArray &prefix : prefixes) {
                // The two searches turn the prefix into a half-open range of ranks. With bounds 40
                // and 45 the loop visits ranks 40 to 44, looking each one up from the root.
                const quint32 end = storeLowerBound(root, bench::prefixLimit(prefix));
                for (quint32 rank = storeLowerBound(root, prefix); rank < end; ++rank) {
                    const QByteArray key = storeKeyAt(root, rank);
                    sum += quintptr(key.size()) + quintptr(storeValueAt(root, rank));
                    ++walked;
                }
            }
            sink = sum;
        }) / double(walked);
    };
    f.ns[Walk] = walk(w.walkPrefixes);
    f.ns[LongWalk] = walk(w.longWalkPrefixes);
    size_t erased = 0;
    f.ns[Erase] = nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &prefix : w.erasePrefixes) {
            const quint32 first = storeLowerBound(root, prefix);
            // Each erasure moves the later entries down one rank, so first stays put and end
            // shrinks. With first = 40 and end = 45, rank 40 is erased five times.
            for (quint32 end = storeLowerBound(root, bench::prefixLimit(prefix)); first < end; --end) {
                sum += quintptr(storeValueAt(root, first));
                storeEraseAt(root, first);
                ++erased;
            }
        }
        sink = sum;
    }) / double(erased);
    // Counted before freeing, as the root can't be used afterwards.
    const quint32 left = storeCount(root);
    f.ns[Free] = nanoseconds([&] { freeStoreTree(root); }) / double(left);
    return f;
}

// The same operations on std::map; walks iterate from lower_bound.
Figures runMap(const Workload &w, const std::vector<QByteArray> &order)
{
    Figures f;
    // Allocated on the heap so that its destruction can be timed as a single delete.
    Map *map = new Map;
    f.ns[Insert] = nanoseconds([&] {
        quintptr n = 0;
        for (const QByteArray &key : order)
            map->emplace(key, fakeValue(n++));
    }) / double(order.size());
    f.ns[Hit] = nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &key : w.hits)
            sum += quintptr(map->find(key)->second);
        sink = sum;
    }) / double(w.hits.size());
    f.ns[Miss] = nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &key : w.misses)
            sum += quintptr(map->find(key) != map->end());
        sink = sum;
    }) / double(w.misses.size());
    auto walk = [&](const std::vector<QByteArray> &prefixes) {
        size_t walked = 0;
        return nanoseconds([&] {
            quintptr sum = 0;
            for (const QByteArray &prefix : prefixes) {
                const auto end = map->lower_bound(bench::prefixLimit(prefix));
                for (auto it = map->lower_bound(prefix); it != end; ++it) {
                    // The copy mirrors the key fetched in the tree's walk; it shares the buffer
                    // and costs a reference count, not a copy of the bytes.
                    const QByteArray key = it->first;
                    sum += quintptr(key.size()) + quintptr(it->second);
                    ++walked;
                }
            }
            sink = sum;
        }) / double(walked);
    };
    f.ns[Walk] = walk(w.walkPrefixes);
    f.ns[LongWalk] = walk(w.longWalkPrefixes);
    size_t erased = 0;
    f.ns[Erase] = nanoseconds([&] {
        quintptr sum = 0;
        for (const QByteArray &prefix : w.erasePrefixes) {
            auto it = map->lower_bound(prefix);
            // std::map::erase invalidates only the erased element's iterator, so end can be found
            // once and kept, while the loop continues from the iterator erase returns.
            for (const auto end = map->lower_bound(bench::prefixLimit(prefix)); it != end; ++erased) {
                sum += quintptr(it->second);
                it = map->erase(it);
            }
        }
        sink = sum;
    }) / double(erased);
    const size_t left = map->size();
    f.ns[Free] = nanoseconds([&] { delete map; }) / double(left);
    return f;
}

void keepBest(Figures &best, const Figures &round)
{
    // The minimum is taken per operation, so one column can combine different rounds: inserts of
    // 90, 85 and 88 ns report 85.
    for (int op = 0; op < OpCount; ++op)
        best.ns[op] = std::min(best.ns[op], round.ns[op]);
}

void report(size_t entries, const char *orderName, const Workload &w,
            const std::vector<QByteArray> &order)
{
    const int rounds = 3;
    // The first round supplies the starting figures, so the loop below adds only the remaining
    // two.
    Figures tree = runTree(w, order);
    Figures map = runMap(w, order);
    for (int round = 1; round < rounds; ++round) {
        keepBest(tree, runTree(w, order));
        keepBest(map, runMap(w, order));
    }
    std::printf("%zu entries, %s inserts\n", entries, orderName);
    std::printf("  %-14s %12s %12s %8s\n", "operation", "tree ns/op", "map ns/op", "ratio");
    // A ratio below 1 means the tree was faster: 80 ns against 100 ns prints 0.80.
    for (int op = 0; op < OpCount; ++op)
        std::printf("  %-14s %12.1f %12.1f %8.2f\n", opNames[op], tree.ns[op], map.ns[op],
                    tree.ns[op] / map.ns[op]);
}

} // namespace

int main()
{
    for (size_t entries : {size_t(20000), size_t(200000)}) {
        // Seeded anew for each size, so a workload doesn't depend on the sizes run before it and
        // repeats from run to run.
        std::mt19937 random(1789u);
        const Workload w = makeWorkload(entries, random);
        report(entries, "loader-order", w, w.loaderOrder);
        report(entries, "shuffled", w, w.shuffled);
    }
    return 0;
}
