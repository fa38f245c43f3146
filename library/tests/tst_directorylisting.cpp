// A directory listing gives the entries in the order QDir gives them, each
// typed as it is on disk without following links, hidden and special ones
// included: a load meets objects in this order, and their ids depend on it.
#include "directorylisting.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the entry `spec` in `dir`: "name" a file, "name/" a directory,
// "name|" a FIFO, "name=" a socket, "name>target" a symbolic link.
bool makeEntry(const QString &dir, const QString &spec)
{
    const QString name = spec.section(QLatin1Char('>'), 0, 0);
    if (name != spec)
        return QFile::link(spec.section(QLatin1Char('>'), 1), dir + QLatin1Char('/') + name);
    const QString path = dir + QLatin1Char('/') + spec.left(spec.size() - 1);
    const QByteArray encoded = QFile::encodeName(path);
    if (spec.endsWith(QLatin1Char('/')))
        return QDir().mkdir(path);
    if (spec.endsWith(QLatin1Char('|')))
        return ::mkfifo(encoded.constData(), 0600) == 0;
    if (spec.endsWith(QLatin1Char('=')))
        return testsupport::makeSocket(path);
    QFile file(dir + QLatin1Char('/') + spec);
    return file.open(QIODevice::WriteOnly);
}

// The type of `path` as QFileInfo sees it, links not followed.
DirectoryListing::Type typeSeenByQt(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return RegularFile::Link;
    if (info.isDir())
        return RegularFile::Directory;
    return info.isFile() ? RegularFile::Regular : RegularFile::Other;
}

const char *typeName(DirectoryListing::Type type)
{
    switch (type) {
    case RegularFile::Regular:
        return "file";
    case RegularFile::Directory:
        return "directory";
    case RegularFile::Link:
        return "link";
    default:
        return "other";
    }
}

} // namespace

class tst_DirectoryListing : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void unlistable_data();
    void unlistable();
    void openedWithoutFollowingALink_data();
    void openedWithoutFollowingALink();
    void listingInsideAListing();
};

void tst_DirectoryListing::listing_data()
{
    QTest::addColumn<QStringList>("entries");   // made in this order

    QStringList many;
    for (int i = 60; i > 0; --i)
        many << QStringLiteral("n%1").arg(i * 7919 % 61);
    QTest::newRow("empty") << QStringList{};
    QTest::newRow("many names") << many;
    QTest::newRow("case, digits, signs")
        << QStringList{"b", "Bo", "a", "ANN", "_x", "10", "9", "z-1", "Z", "~", "[", "é", "E", "ä"};
    // Names equal but for case keep the directory's order between them.
    QTest::newRow("case twins") << QStringList{"ifxg4", "Kai", "IFXG4", "kai", "a"};
    // More twins than a sort handles by insertion: all 64 casings of "abcdef".
    QStringList casings;
    for (int mask = 0; mask < 64; ++mask) {
        QString name = QStringLiteral("abcdef");
        for (int i = 0; i < name.size(); ++i) {
            if ((mask * 37 % 64) & (1 << i))
                name[i] = name[i].toUpper();
        }
        casings << name;
    }
    QTest::newRow("many twins") << casings;
    // Every ASCII character a name may hold but '>', which makes a link here.
    QStringList ascii;
    for (char16_t c = 1; c < 0x80; ++c) {
        if (c != u'/' && c != u'>')
            ascii << QStringLiteral("x") + QChar(c) + QStringLiteral("x");
    }
    QTest::newRow("ASCII") << ascii;
    // Names whose lowered forms match ASCII ones, lengthen or order them apart.
    QTest::newRow("lowered beyond ASCII")
        << QStringList{"k", QStringLiteral("\u212A"), "K", "ka", QStringLiteral("\u212Ab"), "kZ", QStringLiteral("\u0130"),
                       "i", "ij", QStringLiteral("i\u0307"), QStringLiteral("i\u0307a"), QStringLiteral("\u1E9E"),
                       QStringLiteral("\u00DF"), "ss", QStringLiteral("\u03A3"), QStringLiteral("\u03C3"),
                       QStringLiteral("\u03C2"), QStringLiteral("\u00C9"), "e", "f", QStringLiteral("\U0001D400")};
    QTest::newRow("hidden entries") << QStringList{".quodex.lock", "b", ".a", "..x", ".hidden/", "c"};
    QTest::newRow("special entries")
        << QStringList{"fifo|", "socket=", "dir/", "link>dir", "dangling>nowhere", "file", "A|", ".s="};
}

void tst_DirectoryListing::listing()
{
    QFETCH(QStringList, entries);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString dir = temp.path() + QStringLiteral("/d");
    QVERIFY(QDir().mkdir(dir));
    for (const QString &entry : entries)
        QVERIFY2(makeEntry(dir, entry), qPrintable(entry));

    DirectoryListing listing;
    int error = -1;
    QVERIFY2(listing.read(dir, &error), qPrintable(RegularFile::reason(error)));
    QStringList listed;
    for (const DirectoryListing::Entry &entry : listing.entries()) {
        listed << entry.name;
        const DirectoryListing::Type seen = typeSeenByQt(dir + QLatin1Char('/') + entry.name);
        QVERIFY2(entry.type == seen, qPrintable(entry.name + QStringLiteral(" listed as %1, is a %2")
                                                                 .arg(typeName(entry.type), typeName(seen))));
    }

    // QDir sorts names compared case-blind; those that compare equal it
    // leaves in no order it promises, so only their lowered forms are compared.
    const QStringList byQDir =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(listed.size(), byQDir.size());
    const auto lowered = [](QStringList names) {
        for (QString &name : names)
            name = name.toLower();
        return names;
    };
    QVERIFY2(lowered(listed) == lowered(byQDir),
             qPrintable(QStringLiteral("listed ") + listed.join(QLatin1Char(' ')) + QStringLiteral(", QDir gives ")
                        + byQDir.join(QLatin1Char(' '))));

    // Twins keep the order the directory returned them in.
    QStringList directoryOrder;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        directoryOrder << QFileInfo(it.next()).fileName();
    for (int i = 1; i < listed.size(); ++i) {
        if (listed[i].toLower() == listed[i - 1].toLower())
            QVERIFY2(directoryOrder.indexOf(listed[i - 1]) < directoryOrder.indexOf(listed[i]),
                     qPrintable(listed[i - 1] + QStringLiteral(" and ") + listed[i] + QStringLiteral(" swapped")));
    }
}

void tst_DirectoryListing::unlistable_data()
{
    QTest::addColumn<QString>("entry");     // made as makeEntry makes it; its name is listed
    QTest::addColumn<int>("error");

    QTest::newRow("missing") << QString() << ENOENT;
    QTest::newRow("file") << QStringLiteral("d") << ENOTDIR;
    // Opening a FIFO to read would wait for a writer.
    QTest::newRow("FIFO") << QStringLiteral("d|") << ENOTDIR;
    QTest::newRow("dangling link") << QStringLiteral("d>nowhere") << ENOENT;
}

void tst_DirectoryListing::unlistable()
{
    QFETCH(QString, entry);
    QFETCH(int, error);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    if (!entry.isEmpty())
        QVERIFY2(makeEntry(temp.path(), entry), qPrintable(entry));
    DirectoryListing listing;
    int got = 0;
    QVERIFY2(!listing.read(temp.path() + QStringLiteral("/d"), &got), "what is no directory was listed");
    QVERIFY2(got == error, qPrintable(QStringLiteral("failed with \"%1\", not \"%2\"")
                                          .arg(RegularFile::reason(got), RegularFile::reason(error))));
    QVERIFY(listing.entries().empty());
}

void tst_DirectoryListing::openedWithoutFollowingALink_data()
{
    QTest::addColumn<QString>("entry");     // made as makeEntry makes it beside the directory "sub"
    QTest::addColumn<int>("error");         // 0: opened
    QTest::addColumn<QString>("reason");

    QTest::newRow("directory") << QStringLiteral("d/") << 0 << QString();
    QTest::newRow("link to a directory") << QStringLiteral("d>sub") << ELOOP << QStringLiteral("is a symbolic link");
    QTest::newRow("dangling link") << QStringLiteral("d>nowhere") << ELOOP << QStringLiteral("is a symbolic link");
    QTest::newRow("file") << QStringLiteral("d") << ENOTDIR << RegularFile::reason(ENOTDIR);
    QTest::newRow("FIFO") << QStringLiteral("d|") << ENOTDIR << RegularFile::reason(ENOTDIR);
    QTest::newRow("missing") << QString() << ENOENT << RegularFile::reason(ENOENT);
}

// A directory opened in its parent lists as it does by its path; anything
// else, a link to a directory above all, is refused with the reason a load
// gives for it.
void tst_DirectoryListing::openedWithoutFollowingALink()
{
    QFETCH(QString, entry);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QVERIFY(makeEntry(temp.path(), QStringLiteral("sub/")) && makeEntry(temp.path() + QStringLiteral("/sub"), "inside"));
    if (!entry.isEmpty())
        QVERIFY2(makeEntry(temp.path(), entry), qPrintable(entry));
    if (entry.endsWith(QLatin1Char('/')))
        QVERIFY(makeEntry(temp.path() + QStringLiteral("/d"), "b") && makeEntry(temp.path() + QStringLiteral("/d"), "A"));

    const DirectoryListing::Handle parent = DirectoryListing::open(AT_FDCWD, QFile::encodeName(temp.path()).constData(), nullptr);
    QVERIFY(parent);
    int got = -1;
    const DirectoryListing::Handle opened = DirectoryListing::open(parent->fd(), "d", &got);
    if (error != 0) {
        QVERIFY2(!opened, "what is no directory was opened");
        QVERIFY2(got == error, qPrintable(QStringLiteral("failed with \"%1\", not \"%2\"")
                                              .arg(RegularFile::reason(got), RegularFile::reason(error))));
        QCOMPARE(DirectoryListing::reason(got), reason);
        return;
    }
    QVERIFY2(opened, qPrintable(RegularFile::reason(got)));
    DirectoryListing byHandle, byPath;
    QVERIFY(byHandle.read(opened, &got));
    QVERIFY(byPath.read(temp.path() + QStringLiteral("/d")));
    QStringList listed, expected;
    for (const DirectoryListing::Entry &e : byHandle.entries())
        listed << e.name;
    for (const DirectoryListing::Entry &e : byPath.entries())
        expected << e.name;
    QCOMPARE(listed, expected);
    QCOMPARE(listed, (QStringList{"A", "b"}));
}

// A listing begun while another is between its entries (as a caller's
// observer may) leaves the other's entries whole.
void tst_DirectoryListing::listingInsideAListing()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QStringList outerNames, innerNames;
    for (int i = 0; i < 300; ++i) {
        outerNames << QStringLiteral("outer-entry-with-a-long-name-%1").arg(i, 3, 10, QLatin1Char('0'));
        innerNames << QStringLiteral("inner-%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    for (const auto &[dir, names] : {std::make_pair(QStringLiteral("/outer"), outerNames),
                                     std::make_pair(QStringLiteral("/inner"), innerNames)}) {
        QVERIFY(QDir().mkdir(temp.path() + dir));
        for (const QString &name : names)
            QVERIFY2(makeEntry(temp.path() + dir, name), qPrintable(name));
    }

    QStringList innerListed;
    bool innerBegun = false;    // the inner listing's own entries are observed too
    DirectoryListing::observeEntries([&](const QString &) {
        if (std::exchange(innerBegun, true))
            return;
        DirectoryListing inner;
        QVERIFY(inner.read(temp.path() + QStringLiteral("/inner")));
        innerListed.clear();
        for (const DirectoryListing::Entry &entry : inner.entries())
            innerListed << entry.name;
    });
    DirectoryListing outer;
    const bool read = outer.read(temp.path() + QStringLiteral("/outer"));
    DirectoryListing::observeEntries(nullptr);
    QVERIFY(read);
    QStringList outerListed;
    for (const DirectoryListing::Entry &entry : outer.entries())
        outerListed << entry.name;
    QVERIFY2(outerListed == outerNames, qPrintable(QStringLiteral("listed ") + outerListed.join(QLatin1Char(' '))));
    QVERIFY2(innerListed == innerNames, qPrintable(QStringLiteral("listed ") + innerListed.join(QLatin1Char(' '))));
}

QTEST_MAIN(tst_DirectoryListing)
#include "tst_directorylisting.moc"
