#include "storestaging.h"
#include "storetree.h"

#include <QtTest>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <map>
#include <random>
#include <vector>

using Model = std::map<QByteArray, spec::Value *>;

namespace {

// Values are never dereferenced by the tree; distinct fake addresses suffice.
spec::Value *fakeValue(quintptr n)
{
    return reinterpret_cast<spec::Value *>((n + 1) * 16);
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray result;
    for (int b : list)
        result.append(char(b));
    return result;
}

QString hex(const QByteArray &key)
{
    return QString::fromLatin1(key.toHex(' '));
}

// Walks the subtree at `node`: returns its height, appends its keys in order
// and every broken size or balance invariant, and every node linked twice
// (a link back up or a shared subtree), to `faults`.
int checkSubtree(const StoreNode *node, QSet<const StoreNode *> &seen, QList<QByteArray> &keys,
                 QStringList &faults)
{
    if (!node)
        return 0;
    const QString where = QLatin1String("node ") + hex(node->key()) + QLatin1String(": ");
    if (seen.contains(node)) {
        faults << where + QLatin1String("linked twice");
        return 0;
    }
    seen.insert(node);
    const int leftHeight = checkSubtree(node->left, seen, keys, faults);
    keys << node->key();
    const int rightHeight = checkSubtree(node->right, seen, keys, faults);
    const quint32 leftSize = node->left ? node->left->size : 0;
    const quint32 rightSize = node->right ? node->right->size : 0;
    if (node->size != leftSize + rightSize + 1)
        faults << where + QStringLiteral("size %1, children hold %2").arg(node->size).arg(leftSize + rightSize);
    if (node->balance != leftHeight - rightHeight || qAbs(leftHeight - rightHeight) > 1)
        faults << where + QStringLiteral("balance %1, heights %2 and %3").arg(node->balance).arg(leftHeight).arg(rightHeight);
    return std::max(leftHeight, rightHeight) + 1;
}

// Returns every broken invariant of the shape of the tree at `root` (empty
// if sound): single links, sizes, balances and strictly ascending keys, which
// go to `keys`. Reads the nodes alone, so a walk's remembered way stays.
QString shapeFaults(const StoreNode *root, QList<QByteArray> &keys)
{
    QSet<const StoreNode *> seen;
    QStringList faults;
    checkSubtree(root, seen, keys, faults);
    for (int i = 1; i < keys.size(); ++i) {
        if (!(keys.at(i - 1) < keys.at(i)))
            faults << QStringLiteral("keys out of order at %1: %2, %3").arg(i).arg(hex(keys.at(i - 1)), hex(keys.at(i)));
    }
    return faults.join(QLatin1String("; "));
}

// Returns every broken invariant of the tree at `root` (empty if sound): its
// shape's and an in-order iteration that visits the same nodes with ranks
// 0, 1, ...
QString treeFaults(const StoreNode *root)
{
    QList<QByteArray> keys;
    QStringList faults;
    const QString shape = shapeFaults(root, keys);
    if (!shape.isEmpty())
        faults << shape;
    quint32 expectedRank = 0;
    for (StorePosition p = storeFirst(root); p.node; p = storeNext(p), ++expectedRank) {
        if (p.rank != expectedRank || int(p.rank) >= keys.size() || p.node->key() != keys.at(int(p.rank))) {
            faults << QStringLiteral("iteration differs at rank %1").arg(expectedRank);
            break;
        }
    }
    if (int(expectedRank) != keys.size())
        faults << QStringLiteral("iteration visits %1 of %2 nodes").arg(expectedRank).arg(keys.size());
    return faults.join(QLatin1String("; "));
}

quint32 modelRank(const Model &model, Model::const_iterator it)
{
    return quint32(std::distance(model.begin(), it));
}

// Returns where the tree at `root` answers differently from `model` (empty if
// nowhere): content and ranks through iteration, selection and look-up, and
// both bounds of every stored key and of every probe.
QString differencesFromModel(const StoreNode *root, const Model &model, const QList<QByteArray> &probes)
{
    QStringList diffs;
    if (storeCount(root) != model.size())
        diffs << QStringLiteral("count %1, expected %2").arg(storeCount(root)).arg(model.size());
    StorePosition p = storeFirst(root);
    quint32 rank = 0;
    for (auto it = model.begin(); it != model.end(); ++it, ++rank) {
        if (!p.node || p.node->key() != it->first || p.node->value != it->second) {
            diffs << QStringLiteral("iteration differs at rank %1").arg(rank);
            break;
        }
        p = storeNext(p);
        if (storeKeyAt(root, rank) != it->first || storeValueAt(root, rank) != it->second)
            diffs << QStringLiteral("selection of rank %1 gives %2").arg(rank).arg(hex(storeKeyAt(root, rank)));
        const StoreNode *found = storeFind(root, it->first);
        if (!found || found->value != it->second)
            diffs << QLatin1String("find misses ") + hex(it->first);
    }
    QList<QByteArray> keys = probes;
    for (const auto &entry : model)
        keys << entry.first;
    for (const QByteArray &key : qAsConst(keys)) {
        const quint32 lower = modelRank(model, model.lower_bound(key));
        const quint32 upper = modelRank(model, model.upper_bound(key));
        if (storeLowerBound(root, key) != lower || storeUpperBound(root, key) != upper)
            diffs << QStringLiteral("bounds of %1: %2, %3, expected %4, %5").arg(hex(key)).arg(storeLowerBound(root, key)).arg(storeUpperBound(root, key)).arg(lower).arg(upper);
        const StorePosition seek = storeSeek(root, key);
        const auto atLower = model.lower_bound(key);
        if (seek.rank != lower || (atLower == model.end() ? seek.node != nullptr : !seek.node || seek.node->key() != atLower->first))
            diffs << QStringLiteral("seek of %1 gives rank %2, expected %3").arg(hex(key)).arg(seek.rank).arg(lower);
        if (model.count(key) == 0 && storeFind(root, key))
            diffs << QLatin1String("find invents ") + hex(key);
    }
    diffs.removeDuplicates();
    return diffs.mid(0, 5).join(QLatin1String("; "));
}

// Short keys over bytes that matter to the order (0x00, 0x7F/0x80 across the
// sign boundary, 0xFF), so prefixes and near misses are frequent.
QByteArray randomKey(std::mt19937 &random)
{
    static const char alphabet[] = {'\x00', '\x01', 'a', '\x7f', '\x80', '\xfe', '\xff'};
    const int length = int(random() % 7);
    QByteArray key;
    for (int i = 0; i < length; ++i)
        key.append(alphabet[random() % sizeof(alphabet)]);
    return key;
}

// A tree and the map it must agree with; freed at the end of every test.
struct Fixture
{
    StoreNode *root = nullptr;
    Model model;
    quintptr nextValue = 0;

    ~Fixture() { freeStoreTree(root); }

    void insert(const QByteArray &key)
    {
        spec::Value *value = fakeValue(nextValue++);
        storeInsert(root, key, value);
        model[key] = value;
    }
    void eraseAt(quint32 rank)
    {
        storeEraseAt(root, rank);
        model.erase(std::next(model.begin(), rank));
    }
    QString faults(const QList<QByteArray> &probes = {}) const
    {
        const QString structure = treeFaults(root);
        return structure.isEmpty() ? differencesFromModel(root, model, probes) : structure;
    }
};

// Nearly: rising, each key within a few places of its own and some twice,
// as a load stages them; FarBack: rising but for a key now and then that
// belongs far back.
enum Order { Random, Ascending, Descending, Nearly, FarBack };

// Returns where the entry `position` names differs from the model's entry at
// its rank (empty if nowhere), a null node standing for the end.
QString positionFault(const StorePosition &position, const Model &model, const char *what)
{
    const bool pastEnd = position.rank >= model.size();
    const auto expected = pastEnd ? model.end() : std::next(model.begin(), position.rank);
    if (pastEnd ? position.node == nullptr
                : position.node && position.node->key() == expected->first && position.node->value == expected->second)
        return {};
    return QStringLiteral("%1 gives %2 at rank %3, expected %4")
        .arg(QLatin1String(what), position.node ? hex(position.node->key()) : QStringLiteral("the end"))
        .arg(position.rank)
        .arg(pastEnd ? QStringLiteral("the end") : hex(expected->first));
}

// Returns where the key and value selected at `rank` differ from the model's
// (empty if nowhere). REQUIRES: rank < model.size().
QString selectionFault(const StoreNode *root, const Model &model, quint32 rank, const char *what)
{
    const auto expected = std::next(model.begin(), rank);
    const QByteArray key = storeKeyAt(root, rank);
    if (key == expected->first && storeValueAt(root, rank) == expected->second)
        return {};
    return QStringLiteral("%1 reads %2 at rank %3, expected %4").arg(QLatin1String(what), hex(key)).arg(rank).arg(hex(expected->first));
}

} // namespace

class tst_StoreTree : public QObject
{
    Q_OBJECT

private slots:
    void emptyTree();
    void keyOrder_data();
    void keyOrder();
    void keysKeepTheirBytes_data();
    void keysKeepTheirBytes();
    void ascendingInsertsKeepRanksAndBalance();
    void removingRootOfTwoNodes_data();
    void removingRootOfTwoNodes();
    void predecessorIsLeftChildTakesPlace();
    void assignReplacesOrAdds();
    void upperBoundOfPresentKeyIsLowerBoundPlusOne();
    void walksSurviveChangesAndOtherTrees();
    void rankPastTheEndIsHarmless();
    void differentialAgainstMap_data();
    void differentialAgainstMap();
    void stagedNodesMakeWhatInsertsMake_data();
    void stagedNodesMakeWhatInsertsMake();
    void walksAcrossRandomChanges_data();
    void walksAcrossRandomChanges();
    void nextTreeTakesTheFreedNodesInOrder();
};

void tst_StoreTree::emptyTree()
{
    StoreNode *root = nullptr;
    const QByteArray key = bytes({0x01, 0x00});
    QCOMPARE(storeCount(root), 0u);
    QCOMPARE(storeFind(root, key), nullptr);
    QCOMPARE(storeLowerBound(root, key), 0u);
    QCOMPARE(storeUpperBound(root, key), 0u);
    QCOMPARE(storeLowerBound(root, QByteArray()), 0u);
    QCOMPARE(storeFirst(root).node, nullptr);
    freeStoreTree(root);
    QCOMPARE(root, nullptr);
}

void tst_StoreTree::keyOrder_data()
{
    QTest::addColumn<QByteArray>("less");
    QTest::addColumn<QByteArray>("greater");
    QTest::newRow("empty before all") << QByteArray() << bytes({0x00});
    QTest::newRow("proper prefix first") << bytes({0x0b, 0x00}) << bytes({0x0b, 0x00, 0x00});
    QTest::newRow("0x01 0xFF before 0x02") << bytes({0x01, 0xff}) << bytes({0x02});
    QTest::newRow("unsigned across 0x7F") << bytes({0x7f}) << bytes({0x80});
    QTest::newRow("0xFF last") << bytes({0x00, 0xfe, 0xff}) << bytes({0x00, 0xff, 0x00});
    QTest::newRow("bytes after 0x00 count") << bytes({0x05, 0x00, 0x01}) << bytes({0x05, 0x00, 0x02});
    // Keys held in the node's own bytes, and keys that keep their size in front.
    QTest::newRow("10 bytes before 11") << QByteArray(10, 'k') << QByteArray(11, 'k');
    QTest::newRow("254 bytes before 255") << QByteArray(254, 'k') << QByteArray(255, 'k');
    QTest::newRow("255 bytes before 256") << QByteArray(255, 'k') << QByteArray(256, 'k');
    QTest::newRow("short before long") << QByteArray(1, 'k') + char(0x01) << QByteArray(300, 'k');
    QTest::newRow("long ones differ at the end")
        << QByteArray(70000, '\0') + char(0x01) << QByteArray(70000, '\0') + char(0x02);
}

void tst_StoreTree::keysKeepTheirBytes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {0, 1, 7, 10, 11, 254, 255, 256, 70000})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size))) << size;
}

// A key of every size comes back whole, found by itself and by its prefixes,
// among neighbours of other sizes.
void tst_StoreTree::keysKeepTheirBytes()
{
    QFETCH(int, size);
    QByteArray key(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        key[i] = char(i * 7 % 251);
    Fixture f;
    for (int neighbour : {2, 9, 200, 600})
        f.insert(QByteArray(neighbour, char(0x80)));
    f.insert(key);
    const StoreNode *node = storeFind(f.root, key);
    QVERIFY2(node, "the key is not found");
    QCOMPARE(node->key(), key);
    QCOMPARE(storeKeyAt(f.root, storeLowerBound(f.root, key)), key);
    QVERIFY2(node->keyStartsWith(key.left(size / 2)) && node->keyStartsWith(key),
             "the key does not start with its own bytes");
    QVERIFY2(!node->keyStartsWith(key + char(0)), "the key starts with a longer one");
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));
    f.eraseAt(storeLowerBound(f.root, key));
    QCOMPARE(storeFind(f.root, key), nullptr);
    QCOMPARE(storeCount(f.root), 4u);
}

void tst_StoreTree::keyOrder()
{
    QFETCH(QByteArray, less);
    QFETCH(QByteArray, greater);
    for (bool lessFirst : {true, false}) {
        Fixture f;
        f.insert(lessFirst ? less : greater);
        f.insert(lessFirst ? greater : less);
        QCOMPARE(storeKeyAt(f.root, 0), less);
        QCOMPARE(storeKeyAt(f.root, 1), greater);
        QCOMPARE(storeLowerBound(f.root, greater), 1u);
        QCOMPARE(storeUpperBound(f.root, less), 1u);
        QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));
    }
}

void tst_StoreTree::ascendingInsertsKeepRanksAndBalance()
{
    Fixture f;
    auto keyOf = [](int i) { return bytes({0x0b, i >> 8, i & 0xff}); };
    for (int i = 0; i < 1000; ++i) {
        f.insert(keyOf(i));
        QCOMPARE(storeLowerBound(f.root, keyOf(i)), quint32(i));
    }
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));

    for (quint32 rank = 1; rank < storeCount(f.root); ++rank) // every second key
        f.eraseAt(rank);
    QCOMPARE(storeCount(f.root), 500u);
    QCOMPARE(storeKeyAt(f.root, 499), keyOf(998));
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));

    while (storeCount(f.root) > 0) {
        f.eraseAt(storeCount(f.root) - 1);
        if (storeCount(f.root) % 97 == 0)
            QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));
    }
    QCOMPARE(f.root, nullptr);
}

void tst_StoreTree::removingRootOfTwoNodes_data()
{
    QTest::addColumn<bool>("childOnLeft");
    QTest::newRow("child on the right") << false;
    QTest::newRow("child on the left") << true;
}

void tst_StoreTree::removingRootOfTwoNodes()
{
    QFETCH(bool, childOnLeft);
    Fixture f;
    f.insert("b");
    f.insert(childOnLeft ? "a" : "c");
    const quint32 rootRank = childOnLeft ? 1 : 0;
    QCOMPARE(f.root->key(), QByteArray("b"));
    f.eraseAt(rootRank);
    QCOMPARE(f.root->key(), childOnLeft ? QByteArray("a") : QByteArray("c"));
    QCOMPARE(f.root->size, 1u);
    QCOMPARE(int(f.root->balance), 0);
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));
}

void tst_StoreTree::predecessorIsLeftChildTakesPlace()
{
    // Root 4 has two children; its left child 2 has no right child, and the
    // right side is one level taller, so the removal must rotate at 2.
    Fixture f;
    for (const char *key : {"4", "2", "6", "1", "5", "7", "8"})
        f.insert(key);
    QCOMPARE(f.root->key(), QByteArray("4"));
    QCOMPARE(f.root->left->right, nullptr);
    f.eraseAt(storeLowerBound(f.root, "4"));
    QCOMPARE(f.root->key(), QByteArray("6"));
    QCOMPARE(f.root->left->key(), QByteArray("2"));
    QCOMPARE(f.root->left->right->key(), QByteArray("5"));
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));

    // Without a rotation: 2 takes the place, size and balance and leans right.
    Fixture small;
    for (const char *key : {"2", "1", "3"})
        small.insert(key);
    small.eraseAt(1);
    QCOMPARE(small.root->key(), QByteArray("1"));
    QCOMPARE(small.root->right->key(), QByteArray("3"));
    QCOMPARE(small.root->size, 2u);
    QCOMPARE(int(small.root->balance), -1);
    QVERIFY2(small.faults().isEmpty(), qPrintable(small.faults()));
}

void tst_StoreTree::assignReplacesOrAdds()
{
    Fixture f;
    f.insert("b");
    storeAssign(f.root, "a", fakeValue(100));
    f.model["a"] = fakeValue(100);
    storeAssign(f.root, "b", fakeValue(101));
    f.model["b"] = fakeValue(101);
    QCOMPARE(storeCount(f.root), 2u);
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));
}

void tst_StoreTree::upperBoundOfPresentKeyIsLowerBoundPlusOne()
{
    Fixture f;
    for (const QByteArray &key : {QByteArray(), bytes({0x00}), bytes({0x00, 0x00}), bytes({0xff})})
        f.insert(key);
    for (const auto &entry : f.model)
        QCOMPARE(storeUpperBound(f.root, entry.first), storeLowerBound(f.root, entry.first) + 1);
}

void tst_StoreTree::walksSurviveChangesAndOtherTrees()
{
    // Selections remember their last node; any change, and a walk over
    // another tree, must not let a stale answer through.
    Fixture a;
    Fixture b;
    for (int i = 0; i < 64; i += 2) {
        a.insert(bytes({i}));
        b.insert(bytes({0x80, i}));
    }
    for (quint32 rank = 0; rank + 1 < storeCount(a.root); ++rank) {
        QCOMPARE(storeKeyAt(a.root, rank), std::next(a.model.begin(), rank)->first);
        const quint32 otherRank = rank % storeCount(b.root);
        QCOMPARE(storeKeyAt(b.root, otherRank), std::next(b.model.begin(), otherRank)->first);
        if (rank % 3 == 0)
            a.insert(bytes({int(rank), 0x01}));
        if (rank % 5 == 0)
            a.eraseAt(rank);
        if (rank + 1 < storeCount(a.root))
            QCOMPARE(storeValueAt(a.root, rank + 1), std::next(a.model.begin(), rank + 1)->second);
    }
    freeStoreTree(a.root);
    a.model.clear();
    a.insert("x");
    QCOMPARE(storeKeyAt(a.root, 0), QByteArray("x"));
}

void tst_StoreTree::rankPastTheEndIsHarmless()
{
#ifndef QT_NO_DEBUG
    QSKIP("a rank past the end is asserted against in debug builds");
#endif
    Fixture f;
    QCOMPARE(storeKeyAt(f.root, 0), QByteArray());
    f.insert("a");
    QCOMPARE(storeKeyAt(f.root, 1), QByteArray());
    QCOMPARE(storeValueAt(f.root, 1), nullptr);
    storeEraseAt(f.root, 1);
    QVERIFY2(f.faults().isEmpty(), qPrintable(f.faults()));
}

void tst_StoreTree::differentialAgainstMap_data()
{
    QTest::addColumn<int>("insertOrder");
    QTest::addColumn<int>("eraseOrder");
    QTest::newRow("random, random") << int(Random) << int(Random);
    QTest::newRow("ascending, descending") << int(Ascending) << int(Descending);
    QTest::newRow("descending, ascending") << int(Descending) << int(Ascending);
    QTest::newRow("ascending, ascending") << int(Ascending) << int(Ascending);
}

void tst_StoreTree::differentialAgainstMap()
{
    QFETCH(int, insertOrder);
    QFETCH(int, eraseOrder);
    std::mt19937 random(20240501u);
    QList<QByteArray> probes;
    for (int i = 0; i < 200; ++i)
        probes << randomKey(random);

    std::vector<QByteArray> keys;
    for (int i = 0; i < 3000; ++i) {
        QByteArray key = randomKey(random);
        key.append(bytes({i >> 8, i & 0xff})); // unique, still sharing prefixes
        keys.push_back(key);
    }
    if (insertOrder != Random)
        std::sort(keys.begin(), keys.end());
    if (insertOrder == Descending)
        std::reverse(keys.begin(), keys.end());

    Fixture f;
    for (const QByteArray &key : keys)
        f.insert(key);
    QVERIFY2(f.faults(probes).isEmpty(), qPrintable(QLatin1String("after inserts: ") + f.faults(probes)));

    // Mixed changes; after each one a selection near a random rank.
    for (int i = 0; i < 3000; ++i) {
        if (random() % 2 == 0) {
            const QByteArray key = randomKey(random);
            spec::Value *value = fakeValue(f.nextValue++);
            storeAssign(f.root, key, value);
            f.model[key] = value;
        } else if (!f.model.empty()) {
            f.eraseAt(quint32(random() % f.model.size()));
        }
        if (!f.model.empty()) {
            const quint32 rank = quint32(random() % f.model.size());
            QCOMPARE(storeKeyAt(f.root, rank), std::next(f.model.begin(), rank)->first);
        }
    }
    QVERIFY2(f.faults(probes).isEmpty(), qPrintable(QLatin1String("after mixed changes: ") + f.faults(probes)));

    const quint32 half = storeCount(f.root) / 2;
    for (quint32 i = 0; i < half; ++i) {
        const quint32 count = storeCount(f.root);
        f.eraseAt(eraseOrder == Ascending ? 0 : eraseOrder == Descending ? count - 1 : quint32(random() % count));
    }
    QVERIFY2(f.faults(probes).isEmpty(), qPrintable(QLatin1String("after erasing half: ") + f.faults(probes)));

    while (storeCount(f.root) > 0)
        f.eraseAt(quint32(random() % storeCount(f.root)));
    QCOMPARE(f.root, nullptr);
    QVERIFY2(f.faults(probes).isEmpty(), qPrintable(QLatin1String("after erasing all: ") + f.faults(probes)));
}

void tst_StoreTree::stagedNodesMakeWhatInsertsMake_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("intoFilledTree");
    for (int count : {0, 1, 2, 3, 7, 8, 9, 1000, 1025})
        QTest::newRow(qPrintable(QStringLiteral("%1 rising").arg(count))) << count << int(Ascending) << false;
    QTest::newRow("1000 falling") << 1000 << int(Descending) << false;
    QTest::newRow("1000 random, some twice") << 1000 << int(Random) << false;
    QTest::newRow("1000 random into a filled tree") << 1000 << int(Random) << true;
    QTest::newRow("1000 nearly rising, some twice") << 1000 << int(Nearly) << false;
    QTest::newRow("1000 nearly rising into a filled tree") << 1000 << int(Nearly) << true;
    QTest::newRow("1000 rising, some far back") << 1000 << int(FarBack) << false;
}

// Staged nodes linked at once come out as if each had been assigned in the
// order staged: balanced, counted and ordered like the model, a later node
// under an equal key keeping its value and the earlier value dropped. Nodes
// linked one by one afterwards keep the tree so.
void tst_StoreTree::stagedNodesMakeWhatInsertsMake()
{
    QFETCH(int, count);
    QFETCH(int, order);
    QFETCH(bool, intoFilledTree);
    std::mt19937 random(20261218u);
    Fixture f;
    if (intoFilledTree) {
        for (int i = 0; i < 256; ++i)
            f.insert(bytes({i % 3, i}));
    }
    std::vector<QByteArray> keys;
    for (int i = 0; i < count; ++i) {
        int n = order == Ascending ? i : order == Descending ? count - i : int(random() % unsigned(count));
        if (order == Nearly)
            n = i / 2 + int(random() % 6);
        else if (order == FarBack)
            n = i % 50 == 49 ? i - 40 - int(random() % 100) : i;
        // Three first bytes taking turns, as a load's kinds of entry do.
        keys.push_back(order == Random && i % 3 == 0 ? randomKey(random) : bytes({i % 3, (n >> 8) & 0xff, n & 0xff}));
    }
    std::vector<spec::Value *> expectedDropped;
    std::vector<spec::Value *> dropped;
    const auto drop = [&](spec::Value *value) { dropped.push_back(value); };
    StoreStaging staging;
    for (const QByteArray &key : keys) {
        spec::Value *value = fakeValue(f.nextValue++);
        const auto before = f.model.find(key);
        if (before != f.model.end())
            expectedDropped.push_back(before->second);
        f.model[key] = value;
        storeStage(staging, storeNewNode(key, value), drop);
    }
    storeLinkStaged(f.root, staging, drop);
    QVERIFY2(f.faults().isEmpty(), qPrintable(QLatin1String("linked: ") + f.faults()));
    std::sort(dropped.begin(), dropped.end());
    std::sort(expectedDropped.begin(), expectedDropped.end());
    QVERIFY2(dropped == expectedDropped, "the values of keys staged again were not the ones dropped");

    for (int i = 0; i < 200; ++i) {
        const QByteArray key = i % 2 == 0 ? randomKey(random) : bytes({int(random() % 5), int(random() % 256), 0x00});
        spec::Value *value = fakeValue(f.nextValue++);
        const auto before = f.model.find(key);
        spec::Value *expected = before == f.model.end() ? nullptr : before->second;
        QVERIFY2(storeLink(f.root, storeNewNode(key, value)) == expected,
                 qPrintable(QLatin1String("linking ") + hex(key) + QLatin1String(" replaced the wrong value")));
        f.model[key] = value;
    }
    QVERIFY2(f.faults().isEmpty(), qPrintable(QLatin1String("after links: ") + f.faults()));
}

void tst_StoreTree::walksAcrossRandomChanges_data()
{
    QTest::addColumn<uint>("seed");
    QTest::addColumn<int>("initialSize");
    QTest::newRow("empty at first") << 11u << 0;
    QTest::newRow("one entry") << 12u << 1;
    QTest::newRow("40 entries") << 13u << 40;
    QTest::newRow("700 entries") << 14u << 700;
    QTest::newRow("700 entries, other seed") << 15u << 700;
}

// Random inserts, assigns, links and erases (at random ranks and at the rank
// a walk just read), each followed by a check of every invariant, while a
// walk by consecutive ranks and seeks stepped on with storeNext go on around
// them: a way remembered before a change must not serve a step after it.
void tst_StoreTree::walksAcrossRandomChanges()
{
    QFETCH(uint, seed);
    QFETCH(int, initialSize);
    std::mt19937 random(seed);
    auto anyKey = [&random] {
        QByteArray key = randomKey(random);
        if (random() % 4 == 0) // past the node's inline bytes, so nodes differ in size
            key.append(QByteArray(8 + int(random() % 13), char(random() % 256)));
        return key;
    };
    auto anyRank = [&random](const Model &model) { return quint32(random() % model.size()); };
    Fixture f;
    while (f.model.size() < size_t(initialSize)) {
        const QByteArray key = anyKey();
        if (f.model.count(key) == 0)
            f.insert(key);
    }

    quint32 walkRank = 0;
    // Reads the walk's next rank by selection, going on from a random rank
    // after the end; returns what differs from the model.
    auto walkOn = [&]() -> QString {
        if (f.model.empty())
            return {};
        if (walkRank >= f.model.size())
            walkRank = anyRank(f.model);
        return selectionFault(f.root, f.model, walkRank++, "the walk by rank");
    };

    for (int step = 0; step < 1500; ++step) {
        QStringList faults;
        const bool seeking = random() % 2 == 0;
        const bool seekLast = random() % 2 == 0;
        StorePosition position{f.root, nullptr, 0};
        auto seekAndStep = [&] {
            const QByteArray key = anyKey();
            position = storeSeek(f.root, key);
            const quint32 lower = modelRank(f.model, f.model.lower_bound(key));
            if (position.rank != lower)
                faults << QStringLiteral("seek of %1 gives rank %2, expected %3").arg(hex(key)).arg(position.rank).arg(lower);
            faults << positionFault(position, f.model, "seek");
            for (int i = int(random() % 4); i > 0 && position.node; --i) {
                position = storeNext(position);
                faults << positionFault(position, f.model, "storeNext");
            }
        };
        if (seeking && !seekLast)
            seekAndStep();
        faults << walkOn();
        if (seeking && seekLast)
            seekAndStep();

        QString change;
        switch (random() % 5) {
        case 0: {
            QByteArray key = anyKey();
            while (f.model.count(key))
                key.append('\x01');
            f.insert(key);
            change = QLatin1String("insert of ") + hex(key);
            break;
        }
        case 1:
        case 2: {
            const bool present = !f.model.empty() && random() % 2 == 0;
            const QByteArray key = present ? std::next(f.model.begin(), anyRank(f.model))->first : anyKey();
            const auto before = f.model.find(key);
            spec::Value *expected = before == f.model.end() ? nullptr : before->second;
            spec::Value *value = fakeValue(f.nextValue++);
            const bool link = random() % 2 == 0;
            spec::Value *replaced = link ? storeLink(f.root, storeNewNode(key, value)) : storeAssign(f.root, key, value);
            f.model[key] = value;
            change = QLatin1String(link ? "link of " : "assign of ") + hex(key);
            if (replaced != expected)
                faults << change + QLatin1String(" replaced the wrong value");
            break;
        }
        case 3:
            if (!f.model.empty()) {
                const quint32 rank = anyRank(f.model);
                f.eraseAt(rank);
                change = QStringLiteral("erase at %1").arg(rank);
            }
            break;
        default:
            // As a walk that erases what it reads, now and then keeping an
            // entry: the next entry takes the erased one's rank, and the
            // way remembered through the erase serves the next step.
            for (int run = 1 + int(random() % 6); run > 0 && !f.model.empty(); --run) {
                faults << walkOn();
                const quint32 rank = --walkRank;
                f.eraseAt(rank);
                change = QStringLiteral("erase at the walk's rank %1").arg(rank);
                QList<QByteArray> keys;
                faults << shapeFaults(f.root, keys);
                if (random() % 3 == 0)
                    faults << walkOn();
            }
            break;
        }

        // The rank after the one reached last, by the seek or by the walk:
        // the way remembered there before the change must not serve it.
        if (seeking && seekLast && position.node && position.rank + 1 < f.model.size())
            faults << selectionFault(f.root, f.model, position.rank + 1, "the selection after the seek's rank");
        for (int i = 1 + int(random() % 3); i > 0; --i)
            faults << walkOn();
        faults << treeFaults(f.root);
        if (step % 100 == 99)
            faults << differencesFromModel(f.root, f.model, {});
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("step %1, after %2: ").arg(step).arg(change) + faults.join(QLatin1String("; "))));
    }
    QVERIFY2(f.faults().isEmpty(), qPrintable(QLatin1String("at the end: ") + f.faults()));
}

// A tree freed whole, then another made: the new nodes take the places of
// the old ones in the order those were made, not in the order they were
// freed, which is key order and scatters them over the memory.
void tst_StoreTree::nextTreeTakesTheFreedNodesInOrder()
{
    // Keys of a length no other test uses, so that their nodes have a size
    // class of the shared pool to themselves.
    const int keySize = 90;
    std::vector<int> order(3000);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(3);
    std::shuffle(order.begin(), order.end(), random);
    // The first tree may find blocks of that class released by other tests.
    std::vector<StoreNode *> made[3];
    for (std::vector<StoreNode *> &nodes : made) {
        StoreNode *root = nullptr;
        for (int i : order) {
            QByteArray key(keySize, 'k');
            key[0] = char(i >> 8);
            key[1] = char(i & 0xff);
            nodes.push_back(storeNewNode(key, fakeValue(quintptr(i))));
            QCOMPARE(storeLink(root, nodes.back()), nullptr);
        }
        freeStoreTree(root);
    }
    QVERIFY2(made[2] == made[1], "the nodes of the second tree are not where the first one's were made, in order");
}

QTEST_APPLESS_MAIN(tst_StoreTree)
#include "tst_storetree.moc"
