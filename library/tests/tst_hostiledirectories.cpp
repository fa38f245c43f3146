// Data directories a user, another program or a crash may leave behind: twins
// of one object, stray files, categories that cannot be read, files that
// cannot be read whole, and the leftovers of interrupted saves. Each loads
// with an exact error and changes nothing, or loads what it holds and saves
// without touching what is not the store's.
#include "base32.h"
#include "datadirlock.h"
#include "directorylisting.h"
#include "dirfrontend_v1_0.h"
#include "editionfixture.h"
#include "filesync.h"
#include "regularfile.h"
#include "spec_v1_0.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testsupport;
using namespace editionfixture;

namespace {

const QByteArray annFile = "name [en]:\n\tAnn\n";
const QByteArray oldAnnFile = "name [en]:\n\tAnn (old)\n";

// Returns the written-form object file name of the raw bytes `name`, even
// where those bytes are no text.
QString objectFileOfBytes(const QByteArray &name)
{
    QByteArray encoded(int(base32EncodedLength(size_t(name.size()))), '\0');
    base32Encode(encoded.data(), reinterpret_cast<const unsigned char *>(name.constData()), size_t(name.size()));
    return QString::fromLatin1(encoded).toLower();
}

// A letter whose text gains a word at its start, so every annotation of the
// new version points one word later than in the old one.
const FileMap oldLetter = {{"letter/1/1/content", "a b\n"},
                           {"letter/1/1/hist-comment", "@p1w2:\n\t[en]\n\t\tabout b\n"}};

// The eight files a saved letter 1/1 has, with `content` and nothing else.
FileMap savedLetter(const QByteArray &content)
{
    FileMap files;
    for (const char *name : {"metadata", "translation", "hist-comment", "phil-comment", "person-ref", "location-ref",
                             "paragraph-ref"})
        files.insert(QStringLiteral("letter/1/1/") + QLatin1String(name), QByteArray());
    files.insert(QStringLiteral("letter/1/1/content"), content);
    return files;
}

} // namespace

class tst_HostileDirectories : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void interruptedLetterCommit();
    void interruptedLetterRemoval();
    void interruptedLetterAdd_data();
    void interruptedLetterAdd();
    void addedLetterNeverReplacesADirectory();
    void failedSyncLeavesNoNewLetter_data();
    void failedSyncLeavesNoNewLetter();
    void failedLetterRemovalKeepsTheLetter();
    void interruptedRename();
    void saveAllSyncsFilesBeforeRecords();
    void oneProgramPerDirectory();
    void lockFiles_data();
    void lockFiles();
    void failedSyncKeepsOldFiles_data();
    void failedSyncKeepsOldFiles();
    void failedSyncInSaveAllKeepsOldFiles();
    void partialWriteGivesTheSystemsReason_data();
    void partialWriteGivesTheSystemsReason();
    void listingOutlastsFailedCallsForEntries();
    void directoryReplacedAfterListing_data();
    void directoryReplacedAfterListing();
    void loadLeavesNoDescriptorOpen_data();
    void loadLeavesNoDescriptorOpen();
    void moreBooksThanDescriptors();
    void failedSyncUndoesARename_data();
    void failedSyncUndoesARename();
    void renameNeverReplaces_data();
    void renameNeverReplaces();

private:
    QScopedPointer<QTemporaryDir> tempDir;
    QString root;
    QScopedPointer<DirFrontend> store;

    DirFrontend &openStore(const QString &directory)
    {
        store.reset(new DirFrontend(QDir(directory)));
        store->load();
        return *store;
    }
    // Opens the store of `oldLetter` and Ann's old file once all was saved
    // in the store's own form, and sets `before` to the files then.
    DirFrontend &openSavedOldEdition(FileMap &before)
    {
        writeFiles(root, oldLetter);
        writeFiles(root, {{"person/ifxg4", oldAnnFile}});
        DirFrontend &s = openStore(root);
        s.suspendSync();
        s.resumeSync();
        before = readTree(root);
        return s;
    }
    // Gives the letter of `oldLetter` its new text and moves its annotation
    // along, in the store only.
    void editLetter(DirFrontend &s);
    // Returns a hook that copies the data directory into `crashes` each time
    // it runs, as a crash at that moment would leave it.
    std::function<void()> crashRecorder(QStringList &crashes)
    {
        return [this, &crashes] {
            const QString copy = tempDir->path() + QStringLiteral("/crash-%1").arg(crashes.size() + 1);
            copyTree(root, copy);
            crashes << copy;
        };
    }
};

void tst_HostileDirectories::init()
{
    store.reset();
    tempDir.reset(new QTemporaryDir);
    QVERIFY(tempDir->isValid());
    root = tempDir->path() + QStringLiteral("/edition");
    QVERIFY(QDir().mkpath(root));
}

void tst_HostileDirectories::cleanup()
{
    FileSync::failSyncAfter(0);
    FileSync::observeSyncs(nullptr);
    DirectoryListing::observeEntries(nullptr);
    RegularFile::forceRenameFallback(false);
}

void tst_HostileDirectories::load_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<QString>("special"); // "kind:path" of an entry writeFiles cannot make
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<FileMap>("afterSave"); // the tree after load, save-all and reload

    const QString none;
    const QStringList ann = {"person-class Ann = #1", "person-object 1 name en = 'Ann'"};
    const FileMap annSaved = {{"person/ifxg4", annFile}};

    // Two names for one object, book or letter.
    QTest::newRow("upper-case twin") << FileMap{{"person/ifxg4", annFile}, {"person/IFXG4", oldAnnFile}} << none
                                     << "Two entries give the same object: person/IFXG4 (\"Ann\") and person/ifxg4 (\"Ann\")"
                                     << QStringList{} << FileMap{};
    QTest::newRow("lone upper-case name") << FileMap{{"person/IFXG4", oldAnnFile}} << none
                                          << "Object not named in its written form: person/IFXG4 (\"Ann\") (written form: person/ifxg4 (\"Ann\"))"
                                          << QStringList{} << FileMap{};
    QTest::newRow("mixed-case name") << FileMap{{"location/place/iFxG4", oldAnnFile}} << none
                                     << "Object not named in its written form: location/place/iFxG4 (\"Ann\") (written form: location/place/ifxg4 (\"Ann\"))"
                                     << QStringList{} << FileMap{};
    QTest::newRow("letter with a blank") << FileMap{{"letter/1/1/content", "a\n"}, {"letter/1/1 /content", "b\n"}} << none
                                         << "Two entries give the same letter: letter/1/1  and letter/1/1"
                                         << QStringList{} << FileMap{};
    QTest::newRow("book with a leading zero") << FileMap{{"letter/01/1/content", "a\n"}, {"letter/1/1/content", "b\n"}} << none
                                              << "Two entries give the same book: letter/01 and letter/1"
                                              << QStringList{} << FileMap{};
    QTest::newRow("letter with a sign") << FileMap{{"letter/1/+2/", ""}} << none
                                        << "Letter not named in its written form: letter/1/+2 (written form: letter/1/2)"
                                        << QStringList{} << FileMap{};

    // The walk's failure comes in its turn, after the files planned before it.
    QTest::newRow("bad file before a bad book")
        << FileMap{{"person/ifxg4", "not a section\n"}, {"letter/x1/", ""}} << none << "invalid line in properties file : 'not a section' (person/ifxg4 (\"Ann\")), line 1"
        << QStringList{} << FileMap{};

    // Files that are no object's: left alone, loaded past and never written.
    const QString nonUtf8 = objectFileOfBytes("\xff\xfe");
    const QString withNul = objectFileOfBytes(QByteArray("A\0B", 3));
    QTest::newRow("stray files")
        << FileMap{{"person/README", "read me"}, {"person/ifxg4.bak", oldAnnFile}, {"person/hello!", "x"},
                   {"person/" + nonUtf8, "y"}, {"person/" + withNul, "z"}, {"person/ifxg4", annFile}}
        << none << none << ann
        << FileMap{{"person/README", "read me"}, {"person/ifxg4.bak", oldAnnFile}, {"person/hello!", "x"},
                   {"person/" + nonUtf8, "y"}, {"person/" + withNul, "z"}, {"person/ifxg4", annFile}};

    // Directories and files that cannot be read whole.
    QTest::newRow("category is a file") << FileMap{{"person", "x"}} << none << "Error reading directory person: Not a directory"
                                        << QStringList{} << FileMap{};
    QTest::newRow("type is a file") << FileMap{{"hist-comment/misc", "x"}} << none
                                    << "Error reading directory hist-comment/misc: Not a directory" << QStringList{} << FileMap{};
    QTest::newRow("letters are a file") << FileMap{{"letter", "x"}} << none << "Error reading directory letter: Not a directory"
                                        << QStringList{} << FileMap{};
    QTest::newRow("category is a link") << FileMap{{"elsewhere/ifxg4", annFile}} << "link:person" << "Error reading directory person: is a symbolic link"
                                        << QStringList{} << FileMap{};
    // A FIFO or socket under an object's name holds no object's bytes: left
    // alone, and never opened, so that nothing blocks on it.
    const QStringList annAlone = ann;
    const FileMap annWithSpecial = {{"person/ifxg4", annFile}, {"person/ijxq", "<special file>"}};
    QTest::newRow("FIFO under an object's name") << FileMap{{"person/ifxg4", annFile}} << "fifo:person/ijxq" << none
                                                 << annAlone << annWithSpecial;
    QTest::newRow("socket under an object's name") << FileMap{{"person/ifxg4", annFile}} << "socket:person/ijxq" << none
                                                   << annAlone << annWithSpecial;
    QTest::newRow("FIFO as a letter file") << FileMap{{"letter/1/1/", ""}} << "fifo:letter/1/1/content"
                                           << "Error opening letter content file letter/1/1/content: not a regular file"
                                           << QStringList{} << FileMap{};
    QTest::newRow("object file over 2 GiB") << FileMap{{"person/", ""}} << "sparse:person/ifxg4"
                                            << "Error reading person/ifxg4 (\"Ann\"): File too large" << QStringList{} << FileMap{};
    QTest::newRow("letter file over 2 GiB") << FileMap{{"letter/1/1/", ""}} << "sparse:letter/1/1/translation"
                                            << "Error reading letter/1/1/translation: File too large" << QStringList{} << FileMap{};
    // Links below the categories: what they point to lies outside the data
    // directory, and left out, their objects would silently go missing.
    QTest::newRow("object file is a link") << FileMap{{"person/", ""}, {"elsewhere/", ""}} << "link:person/ifxg4"
                                           << "Error opening person file person/ifxg4 (\"Ann\"): is a symbolic link"
                                           << QStringList{} << FileMap{};
    QTest::newRow("book is a link") << FileMap{{"letter/", ""}, {"elsewhere/1/content", "a\n"}} << "link:letter/2"
                                    << "Error reading directory letter/2: is a symbolic link" << QStringList{} << FileMap{};
    QTest::newRow("letter is a link") << FileMap{{"letter/1/", ""}, {"elsewhere/content", "a\n"}} << "link:letter/1/2"
                                      << "Error reading directory letter/1/2: is a symbolic link" << QStringList{} << FileMap{};

    // What interrupted saves leave.
    QTest::newRow("staged file beside an object")
        << FileMap{{"person/ifxg4", annFile}, {"person/.quodex-k1ll3d", oldAnnFile}} << none << none << ann << annSaved;
    QTest::newRow("staged file in a letter")
        << FileMap{{"letter/1/1/content", "a\n"}, {"letter/1/1/.quodex-k1ll3d", "b\n"}} << none << none
        << QStringList{"text-book 1 = #1", "text-letter 1 1 = #2", "text-content 2 = [a]"}
        << savedLetter("a\n");
    QTest::newRow("unfinished commit record")
        << FileMap{{"letter/1/1/content", "a\n"}, {"letter/1/1/.quodex-s1", "b\n"},
                   {"letter/1/1/.quodex-commit", ".quodex-s1\tcontent\n"}}
        << none << none << QStringList{"text-book 1 = #1", "text-letter 1 1 = #2", "text-content 2 = [a]"}
        << savedLetter("a\n");
    QTest::newRow("complete commit record")
        << FileMap{{"letter/1/1/content", "a\n"}, {"letter/1/1/.quodex-s1", "b\n"},
                   {"letter/1/1/.quodex-commit", ".quodex-s1\tcontent\nend\n"}}
        << none << none << QStringList{"text-book 1 = #1", "text-letter 1 1 = #2", "text-content 2 = [b]"}
        << savedLetter("b\n");
    QTest::newRow("remains of a removed letter")
        << FileMap{{"letter/1/1/content", "a\n"}, {"letter/1/.quodex-removed-k1ll3d/content", "b\n"},
                   {"letter/1/.quodex-removed-k1ll3d/.quodex-s1", "c\n"}}
        << none << none << QStringList{"text-book 1 = #1", "text-letter 1 1 = #2", "text-content 2 = [a]"}
        << savedLetter("a\n");
    QTest::newRow("remains holding a foreign file")
        << FileMap{{"letter/1/.quodex-removed-k1ll3d/content", "b\n"}, {"letter/1/.quodex-removed-k1ll3d/notes", "mine"}}
        << none << none << QStringList{"text-book 1 = #1"}
        << FileMap{{"letter/1/.quodex-removed-k1ll3d/notes", "mine"}};
    // A commit record that is no regular file is no record: read without
    // blocking, and cleared away with the store's other leftovers.
    QTest::newRow("FIFO as a letter's commit record")
        << FileMap{{"letter/1/1/content", "a\n"}} << "fifo:letter/1/1/.quodex-commit" << none
        << QStringList{"text-book 1 = #1", "text-letter 1 1 = #2", "text-content 2 = [a]"} << savedLetter("a\n");
    QTest::newRow("FIFO as an object's commit record")
        << FileMap{{"person/ifxg4", annFile}} << "fifo:person/.quodex-commit" << none << ann << annSaved;
    // Hidden folders of the user's that share the store's prefix, but not
    // the exact form of a removed or new letter's remains: never cleared.
    const FileMap usersFolders = {{"letter/1/.quodex-keep/content", "mine"},
                                  {"letter/1/.quodex-keep/.quodex-s1", "mine too"},
                                  {"letter/1/.quodex-removed-K1LL3D/content", "upper case"},
                                  {"letter/1/.quodex-removed-0k1/content", "leading zero"},
                                  {"letter/1/.quodex-removed-/content", "no number"},
                                  {"letter/1/.quodex-new-k1ll3d.bak/content", "suffix"},
                                  {"letter/.quodex-removed-k1ll3d/content", "in the letter root"},
                                  {"letter/.quodex-keep/content", "in the letter root"}};
    QTest::newRow("a user's hidden folders") << usersFolders << none << none << QStringList{"text-book 1 = #1"}
                                             << usersFolders;
    QTest::newRow("remains of a new letter")
        << FileMap{{"letter/1/.quodex-new-k1ll3d/content", "b\n"}, {"letter/1/.quodex-new-k1ll3d/.quodex-s1", "c\n"}}
        << none << none << QStringList{"text-book 1 = #1"} << FileMap{};
    FileMap withNotes = savedLetter("a\n");
    withNotes.insert(QStringLiteral("letter/1/1/notes"), "mine");
    QTest::newRow("record naming a foreign file")
        << FileMap{{"letter/1/1/content", "a\n"}, {"letter/1/1/notes", "mine"},
                   {"letter/1/1/.quodex-commit", "notes\tcontent\nend\n"}}
        << none << none << QStringList{"text-book 1 = #1", "text-letter 1 1 = #2", "text-content 2 = [a]"}
        << withNotes;
}

void tst_HostileDirectories::load()
{
    QFETCH(FileMap, files);
    QFETCH(QString, special);
    QFETCH(QString, error);
    QFETCH(QStringList, entries);
    QFETCH(FileMap, afterSave);
    writeFiles(root, files);
    if (!special.isEmpty()) {
        const QString kind = special.section(QLatin1Char(':'), 0, 0);
        const QString path = root + QLatin1Char('/') + special.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(root + QStringLiteral("/elsewhere"), path));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (kind == QLatin1String("socket"))
            QVERIFY(makeSocket(path));
        else {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1) << 31));
        }
    }
    const FileMap before = readTree(root);

    // Reading on several threads loads (or refuses) exactly what reading one
    // by one does; a load that succeeds may clear leftovers, so the one-by-one
    // load then runs on a copy.
    const QString sequentialRoot = error.isEmpty() ? tempDir->path() + QStringLiteral("/sequential") : root;
    if (error.isEmpty())
        copyTree(root, sequentialRoot);
    DirFrontend sequential{QDir(sequentialRoot)};
    const QStringList oneByOne = loadDescribed(sequential, 0);

    store.reset(new DirFrontend(QDir(root)));
    const QStringList loaded = loadDescribed(*store, 4);
    QCOMPARE(loaded, oneByOne);
    if (!error.isEmpty()) {
        QCOMPARE(loaded, QStringList{error});
        QVERIFY2(readTree(root) == before, "a failed load changes nothing");
        return;
    }
    QCOMPARE(loaded, QStringList{"ok"} + entries);
    store->suspendSync();
    store->resumeSync();
    openStore(root);
    QCOMPARE(describeStore(*store), entries);
    QCOMPARE(readTree(root), afterSave);
}

// Changes the one property value of the one person in `s`.
void renamePerson(DirFrontend &s)
{
    s.forEachWithPrefix(KeyEditor(&keyDecl_PersonObject).bytes(), [](int, const QByteArray &, spec::Value *value) {
        static_cast<value_TextLine *>(value)->text = QStringLiteral("Ann");
    });
}

void tst_HostileDirectories::editLetter(DirFrontend &s)
{
    int letters = 0;
    s.forEachWithPrefix(KeyEditor(&keyDecl_TextContent).bytes(), [&](int, const QByteArray &, spec::Value *value) {
        auto *content = static_cast<value_TextAnnotated *>(value);
        content->text = QStringList{"new a b"};
        content->comments[0].wbegin = 3;
        content->comments[0].wend = 3;
        ++letters;
    });
    QCOMPARE(letters, 1);
}

// A crash at any moment of a letter's commit leaves a letter that loads
// wholly old or wholly new: never the new text with the old annotations.
void tst_HostileDirectories::interruptedLetterCommit()
{
    writeFiles(root, oldLetter);
    DirFrontend &s = openStore(root);
    editLetter(s);
    const QStringList newLetter = describeStore(s);
    QStringList crashes;
    s.afterLetterRename = [record = crashRecorder(crashes)](int) { record(); };
    s.commit(letterKey(1, 1));
    QCOMPARE(crashes.size(), 8);
    const FileMap committed = readTree(root);

    for (const QString &crash : crashes) {
        const QString name = QFileInfo(crash).fileName();
        QVERIFY2(readTree(crash) != committed, qPrintable(name + QStringLiteral(" is no crash")));
        DirFrontend &recovered = openStore(crash);
        QVERIFY2(describeStore(recovered) == newLetter, qPrintable(name + QStringLiteral(" did not load the new letter")));
        QVERIFY2(readTree(crash) == committed, qPrintable(name + QStringLiteral(" was not finished on disk")));
    }
}

// A crash at any moment of a letter's removal leaves the letter wholly there
// or wholly gone, and what it leaves the next load clears away.
void tst_HostileDirectories::interruptedLetterRemoval()
{
    writeFiles(root, oldLetter);
    writeFiles(root, {{"letter/1/2/content", "other\n"}});
    DirFrontend &s = openStore(root);
    QStringList crashes;
    s.afterDiskStep = crashRecorder(crashes);
    s.removePrefix(letterKey(1, 1));
    QVERIFY2(crashes.size() >= 4, "the removal takes its steps one by one");
    const FileMap removed = readTree(root);
    QCOMPARE(removed, (FileMap{{"letter/1/2/content", "other\n"}}));

    for (const QString &crash : crashes) {
        const QString name = QFileInfo(crash).fileName();
        const QStringList loaded = describeStore(openStore(crash));
        QVERIFY2(loaded == (QStringList{"text-book 1 = #1", "text-letter 1 2 = #2", "text-content 2 = [other]"}),
                 qPrintable(name + QStringLiteral(" loaded ") + loaded.join(QLatin1Char(','))));
        QVERIFY2(readTree(crash) == removed, qPrintable(name + QStringLiteral(" kept the remains")));
    }
}

// Returns the key of book `number`.
QByteArray bookKeyOf(quint64 number)
{
    KeyEditor key(&keyDecl_TextBook);
    key.setUInt(1, number);
    return key.bytes();
}

// Adds letter `number` to book `book` (and the book, when it is new) in the
// store only, as "Add Letter" does, with a text and a translation; returns
// the letter's key.
QByteArray addLetter(DirFrontend &s, quint64 book, quint64 number)
{
    const QByteArray bookKey = bookKeyOf(book);
    if (!s.contains(bookKey)) {
        s.typedValue<value_ObjectRef>(bookKey, true)->id = quint32(s.acquireId(&declType_ObjectId));
        s.commit(bookKey);
    }
    const quint64 bookId = s.typedValue<value_ObjectRef>(bookKey, false)->id;
    const quint64 letterId = s.acquireId(&declType_ObjectId);
    s.typedValue<value_ObjectRef>(letterKey(bookId, number), true)->id = quint32(letterId);
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, letterId), true)->text = QStringList{"new", "letter"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextTranslation, letterId, 1), true)->text = QStringList{"neu"};
    return letterKey(bookId, number);
}

// Returns every file and directory under `root` whose name is the store's own.
QStringList storeDebris(const QString &root)
{
    QStringList debris;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1String(".quodex-")))
            debris << QDir(root).relativeFilePath(path);
    }
    return debris;
}

void tst_HostileDirectories::interruptedLetterAdd_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<quint64>("book");
    QTest::addColumn<bool>("saveAll"); // written by a save of everything instead of its commit
    QTest::newRow("into a book") << FileMap{{"letter/1/1/content", "a\n"}} << quint64(1) << false;
    QTest::newRow("into a new book") << FileMap{{"letter/1/1/content", "a\n"}} << quint64(2) << false;
    QTest::newRow("into the first book") << FileMap{{"person/ifxg4", annFile}} << quint64(1) << false;
    QTest::newRow("by a save of everything") << FileMap{} << quint64(1) << true;
}

// A crash at any moment of adding a letter leaves it wholly there, with all
// its files, or not there at all (its new book at most, empty); and what it
// leaves the next load clears away.
void tst_HostileDirectories::interruptedLetterAdd()
{
    QFETCH(FileMap, files);
    QFETCH(quint64, book);
    QFETCH(bool, saveAll);
    writeFiles(root, files);
    const FileMap before = readTree(root);
    DirFrontend &s = openStore(root);
    if (saveAll)
        s.suspendSync();
    const QByteArray key = addLetter(s, book, 5);
    QStringList crashes;
    s.afterDiskStep = crashRecorder(crashes);
    if (saveAll)
        QCOMPARE(outcome([&] { s.resumeSync(); }), QStringLiteral("ok"));
    else
        s.commit(key);
    s.afterDiskStep = nullptr;
    QVERIFY2(crashes.size() >= 10, "adding a letter takes its steps one by one");
    const FileMap added = readTree(root);
    QCOMPARE(added.size(), before.size() + 8);
    const QStringList with = describeStore(openStore(root));
    // Without the letter: as before, or with its new book, empty.
    const QString initial = tempDir->path() + QStringLiteral("/initial");
    QVERIFY(QDir().mkpath(initial));
    writeFiles(initial, before);
    const QStringList without = describeStore(openStore(initial));
    QVERIFY(QDir(initial).mkpath(QStringLiteral("letter/%1").arg(book)));
    const QStringList withEmptyBook = describeStore(openStore(initial));

    int whole = 0;
    int absent = 0;
    for (const QString &crash : crashes) {
        const QString name = QFileInfo(crash).fileName();
        const QStringList loaded = describeStore(openStore(crash));
        const FileMap tree = readTree(crash);
        if (tree == added && loaded == with)
            ++whole;
        else if (tree == before && (loaded == without || loaded == withEmptyBook))
            ++absent;
        else
            QFAIL(qPrintable(name + QStringLiteral(" holds part of the letter: ") + QStringList(tree.keys()).join(QLatin1Char(','))
                             + QStringLiteral("; loaded ") + loaded.join(QLatin1Char(','))));
        QVERIFY2(storeDebris(crash).isEmpty(), qPrintable(name + QStringLiteral(" kept ") + storeDebris(crash).join(QLatin1Char(','))));
    }
    QVERIFY2(whole > 0 && absent > 0, "no crash came before and after the letter appeared");
}

// Another program that makes the new letter's directory meanwhile keeps
// it: the add is refused, and nothing of the store's is left.
void tst_HostileDirectories::addedLetterNeverReplacesADirectory()
{
    writeFiles(root, {{"letter/1/1/content", "a\n"}});
    DirFrontend &s = openStore(root);
    const QByteArray key = addLetter(s, 1, 2);
    s.afterDiskStep = [this] { QDir(root).mkpath(QStringLiteral("letter/1/2")); };
    QCOMPARE(outcome([&] { s.commit(key); }),
             QStringLiteral("FrontendException: Error creating letter subdir letter/1/2: exists on disk already"));
    s.afterDiskStep = nullptr;
    QVERIFY2(storeDebris(root).isEmpty(), qPrintable(storeDebris(root).join(QLatin1Char(','))));
    QVERIFY(QDir(root + QStringLiteral("/letter/1/2")).exists());
    QCOMPARE(readTree(root), (FileMap{{"letter/1/1/content", "a\n"}}));
}

void tst_HostileDirectories::failedSyncLeavesNoNewLetter_data()
{
    QTest::addColumn<int>("failingSync");
    QTest::addColumn<QString>("error");
    // A new letter syncs its eight files and its hidden directory before it
    // is renamed into place; any of them failing leaves no trace of it.
    for (int n = 1; n <= 8; ++n)
        QTest::newRow(qPrintable(QStringLiteral("sync %1").arg(n))) << n << "Error writing letter ";
    QTest::newRow("sync 9") << 9 << "Error syncing letter directory letter/1/2:";
}

void tst_HostileDirectories::failedSyncLeavesNoNewLetter()
{
    QFETCH(int, failingSync);
    QFETCH(QString, error);
    writeFiles(root, {{"letter/1/1/content", "a\n"}});
    DirFrontend &s = openStore(root);
    const QByteArray key = addLetter(s, 1, 2);
    FileSync::failSyncAfter(failingSync);
    const QString failure = outcome([&] { s.commit(key); });
    QVERIFY2(failure.startsWith("FrontendException: " + error) && failure.contains(QStringLiteral(" letter/1/2")),
             qPrintable(failure));
    QCOMPARE(readTree(root), (FileMap{{"letter/1/1/content", "a\n"}}));
    QVERIFY2(storeDebris(root).isEmpty(), qPrintable(storeDebris(root).join(QLatin1Char(','))));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/letter/1/2")));
}

void tst_HostileDirectories::failedLetterRemovalKeepsTheLetter()
{
    writeFiles(root, oldLetter);
    DirFrontend &s = openStore(root);
    const FileMap before = readTree(root);
    FileSync::failSyncAfter(1);
    QCOMPARE(outcome([&] { s.removePrefix(letterKey(1, 1)); }),
             QStringLiteral("FrontendException: Error removing letter file letter/1/1: Input/output error"));
    QVERIFY2(s.contains(letterKey(1, 1)), "the store lost the letter");
    QCOMPARE(readTree(root), before);

    // A directory in the letter, even under a letter file's name, is another
    // program's: the removal is refused whole, naming it, and nothing changes.
    QVERIFY(QDir(root).mkpath(QStringLiteral("letter/1/1/phil-comment/inner")));
    QCOMPARE(outcome([&] { s.removePrefix(letterKey(1, 1)); }),
             QStringLiteral("FrontendException: Error removing letter file letter/1/1: holds files that are not the "
                            "letter's: letter/1/1/phil-comment"));
    QVERIFY2(s.contains(letterKey(1, 1)), "the store lost the letter");
    QVERIFY(QDir(root + QStringLiteral("/letter/1/1/phil-comment/inner")).exists());
    QCOMPARE(readTree(root), before);

    // Once it is gone, the letter goes whole, and the next load finds nothing of it.
    QVERIFY(QDir(root + QStringLiteral("/letter/1/1/phil-comment")).removeRecursively());
    QCOMPARE(outcome([&] { s.removePrefix(letterKey(1, 1)); }), QStringLiteral("ok"));
    QVERIFY(!s.contains(letterKey(1, 1)));
    QVERIFY(!QDir(root + QStringLiteral("/letter/1/1")).exists());
    QCOMPARE(outcome([&] { openStore(root); }), QStringLiteral("ok"));
    QCOMPARE(describeStore(*store), QStringList{"text-book 1 = #1"});
}

// A rename is one step on disk: no crash leaves the object under both names.
void tst_HostileDirectories::interruptedRename()
{
    writeFiles(root, {{"person/ifxg4", annFile}});
    DirFrontend &s = openStore(root);
    QStringList crashes;
    s.afterDiskStep = crashRecorder(crashes);
    s.moveValue(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")), classKey(&keyDecl_PersonClass, QStringLiteral("Bo")));
    QVERIFY2(!crashes.isEmpty(), "the rename took no step on disk");
    QCOMPARE(readTree(root), (FileMap{{"person/ijxq", annFile}}));

    for (const QString &crash : crashes) {
        const QStringList loaded = describeStore(openStore(crash));
        QVERIFY2(loaded.filter(QStringLiteral("person-class")).size() == 1,
                 qPrintable(QFileInfo(crash).fileName() + QStringLiteral(" loaded ") + loaded.join(QLatin1Char(','))));
    }
}

// A commit record on disk before its staged files would make a power cut
// install files whose bytes never reached the disk.
void tst_HostileDirectories::saveAllSyncsFilesBeforeRecords()
{
    writeFiles(root, oldLetter);
    DirFrontend &s = openStore(root);
    editLetter(s);
    s.suspendSync();
    QStringList syncs;
    FileSync::observeSyncs(crashRecorder(syncs));
    s.resumeSync();
    FileSync::observeSyncs(nullptr);
    QCOMPARE(syncs.size(), 3);
    const auto records = [](const QString &dir) {
        return QStringList(readTree(dir).keys()).filter(QStringLiteral(".quodex-commit")).size();
    };
    QVERIFY2(records(syncs[0]) == 0, "a commit record was written before the staged files were synced");
    QVERIFY2(readTree(syncs[0]).keys().filter(QStringLiteral(".quodex-")).size() == 8, "the files were not staged first");
    QCOMPARE(records(syncs[1]), 1);
}

// A second program on an open data directory would save over the first one's
// files; a lock a killed program left behind must not keep the edition shut.
void tst_HostileDirectories::oneProgramPerDirectory()
{
    const QString lockPath = root + QStringLiteral("/.quodex.lock");
    QByteArray held;
    {
        DataDirLock first{QDir(root)};
        QVERIFY(first.isLocked());
        const QString refused = outcome([&] { DataDirLock second{QDir(root)}; });
        QVERIFY2(refused.startsWith(QStringLiteral("FrontendException: Data directory in use by another program ("))
                     && refused.contains(QStringLiteral("process %1 ").arg(QCoreApplication::applicationPid())),
                 qPrintable(refused));
        // The load and its clean-up of leftovers never touch the lock.
        openStore(root);
        QFile lock(lockPath);
        QVERIFY2(lock.open(QIODevice::ReadOnly), "the load removed the lock");
        held = lock.readAll();
    }
    QVERIFY2(!QFileInfo::exists(lockPath), "closing kept the lock");

    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(shell.waitForFinished());
    const QByteArray deadPid = shell.readAllStandardOutput().trimmed();
    QVERIFY(!deadPid.isEmpty());
    QByteArray stale = held;
    stale.replace(0, stale.indexOf('\n'), deadPid);
    writeFiles(root, {{".quodex.lock", stale}});
    DataDirLock takenOver{QDir(root)};
    QVERIFY2(takenOver.isLocked(), "the lock of a process that no longer runs was not taken over");
}

// A lock file names its holder by process, program and host, one a line.
// Who a row's lock names: "$pid" stands for a live process of this host,
// "$dead" for one that no longer runs, "$host" for this host's name as a
// lock has it; "hold" has this process hold the lock, "held" hold an empty
// one the way QLockFile does while it writes it, "fifo" puts a FIFO there.
void tst_HostileDirectories::lockFiles_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<QString>("refusal"); // empty when the lock is taken over
    QTest::addColumn<bool>("old");        // its times an hour back

    const QString hint = QStringLiteral("; if no program on %1 uses the directory, the lock file .quodex.lock can be deleted");
    QTest::newRow("empty") << QByteArray() << QString() << false;
    QTest::newRow("garbage") << QByteArray("\x7f\x01 not a lock \xff\n\n") << QString() << false;
    QTest::newRow("dead process") << QByteArray("$dead\nquodex\n$host\n") << QString() << false;
    QTest::newRow("other host")
        << QByteArray("$pid\nquodex\nfar.example.org\n")
        << QStringLiteral("Data directory in use by another program (quodex, process $pid on far.example.org)")
            + hint.arg(QStringLiteral("far.example.org")) << false;
    QTest::newRow("live holder")
        << QByteArray("hold") << QStringLiteral("Data directory in use by another program ($program, process $pid on $host)")
            + hint.arg(QStringLiteral("$host")) << false;
    // A program of this host that has created its lock and not yet written
    // it holds it all the same.
    QTest::newRow("empty, held") << QByteArray("held")
                                 << QStringLiteral("Data directory in use by another program; if no program uses the "
                                                   "directory, the lock file .quodex.lock can be deleted")
                                 << false;
    QTest::newRow("FIFO") << QByteArray("fifo")
                          << QStringLiteral("Error locking data directory .quodex.lock: not a regular file") << false;
    // However old, the lock of a program still running is its own.
    QTest::newRow("old lock of a live holder")
        << QByteArray("$pid\n$program\n$host\n")
        << QStringLiteral("Data directory in use by another program ($program, process $pid on $host)")
            + hint.arg(QStringLiteral("$host"))
        << true;
}

void tst_HostileDirectories::lockFiles()
{
    QFETCH(QByteArray, lock);
    QFETCH(QString, refusal);
    QFETCH(bool, old);
    const QString lockPath = root + QStringLiteral("/.quodex.lock");
    QByteArray written;
    {
        DataDirLock probe{QDir(root)};
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    const QList<QByteArray> lines = written.split('\n');
    QVERIFY(lines.size() > 3);
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(shell.waitForFinished());
    const QByteArray dead = shell.readAllStandardOutput().trimmed();
    const auto fill = [&](QByteArray text) {
        return text.replace("$pid", QByteArray::number(QCoreApplication::applicationPid()))
            .replace("$dead", dead)
            .replace("$host", lines.at(2))
            .replace("$program", lines.at(1));
    };

    QScopedPointer<DataDirLock> holder;
    QFile held(lockPath);
    if (lock == "hold")
        holder.reset(new DataDirLock(QDir(root)));
    else if (lock == "held")
        QVERIFY(held.open(QIODevice::WriteOnly) && ::flock(held.handle(), LOCK_EX | LOCK_NB) == 0);
    else if (lock == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(lockPath).constData(), 0600) == 0);
    else
        writeFiles(root, {{".quodex.lock", fill(lock)}});
    if (old) {
        timeval hourAgo[2];
        ::gettimeofday(&hourAgo[0], nullptr);
        hourAgo[0].tv_sec -= 3600;
        hourAgo[1] = hourAgo[0];
        QVERIFY(::utimes(QFile::encodeName(lockPath).constData(), hourAgo) == 0);
    }
    const FileMap before = readTree(root);

    QScopedPointer<DataDirLock> opened;
    const QString result = outcome([&] { opened.reset(new DataDirLock(QDir(root))); });
    if (refusal.isEmpty()) {
        QVERIFY2(result == QLatin1String("ok") && opened->isLocked(),
                 qPrintable(QStringLiteral("the stale lock was not taken over: ") + result));
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'),
                 "the lock does not name its new holder");
        return;
    }
    QCOMPARE(result, QStringLiteral("FrontendException: ") + QString::fromUtf8(fill(refusal.toUtf8())));
    QVERIFY2(readTree(root) == before, "a refused lock was changed");
}

void tst_HostileDirectories::failedSyncKeepsOldFiles_data()
{
    QTest::addColumn<int>("failingSync");
    QTest::addColumn<QString>("error");
    // A letter commit syncs its eight staged files, its record and the
    // directory before the first rename; any of them failing keeps the old
    // letter, and the refusal names the file that failed for what it is.
    const QString reason = QStringLiteral(": Input/output error");
    const QStringList files = {"content",      "metadata",   "translation", "hist-comment",
                               "phil-comment", "person-ref", "location-ref", "paragraph-ref"};
    for (int n = 1; n <= files.size(); ++n) {
        const QString kind = n == 1 ? "content" : n == 2 ? "metadata" : n == 3 ? "translation" : "comment";
        QTest::newRow(qPrintable(files.at(n - 1)))
            << n << "Error writing letter " + kind + " file letter/1/1/" + files.at(n - 1) + reason;
    }
    QTest::newRow("commit record") << 9 << "Error writing letter commit record letter/1/1/.quodex-commit" + reason;
    QTest::newRow("letter directory") << 10 << "Error syncing letter directory letter/1/1" + reason;
}

void tst_HostileDirectories::failedSyncKeepsOldFiles()
{
    QFETCH(int, failingSync);
    QFETCH(QString, error);
    FileMap before;
    DirFrontend &s = openSavedOldEdition(before);

    editLetter(s);
    FileSync::failSyncAfter(failingSync);
    QCOMPARE(outcome([&] { s.commit(letterKey(2, 1)); }), "FrontendException: " + error);
    QVERIFY2(readTree(root) == before, "the letter's files are the old ones and nothing is left over");

    FileSync::failSyncAfter(failingSync <= 2 ? failingSync : 1);
    renamePerson(s);
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }),
             QStringLiteral("FrontendException: Error writing object file person/ifxg4 (\"Ann\"): Input/output error"));
    if (failingSync == 1)
        QVERIFY2(readTree(root) == before, "the person's file is the old one and nothing is left over");
}

void tst_HostileDirectories::failedSyncInSaveAllKeepsOldFiles()
{
    FileMap before;
    DirFrontend &s = openSavedOldEdition(before);
    editLetter(s);
    renamePerson(s);
    s.suspendSync();
    FileSync::failSyncAfter(1);
    QCOMPARE(outcome([&] { s.resumeSync(); }), QStringLiteral("FrontendException: Error writing object file: Input/output error"));
    QVERIFY2(readTree(root) == before, "every file is the old one and nothing is left over");
}

namespace {

// Lowers this process's file-size limit to `bytes` while it lives, with the
// signal that a write past the limit raises ignored, so that the write fails
// with EFBIG as on a full disk, after writing what fits.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        _set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }
    bool isSet() const { return _set; }

private:
    rlimit _old{};
    void (*_oldHandler)(int) = SIG_DFL;
    bool _set = false;
};

} // namespace

void tst_HostileDirectories::partialWriteGivesTheSystemsReason_data()
{
    QTest::addColumn<bool>("letter");
    QTest::addColumn<int>("size");  // of the text written: the person's name or the letter's
    QTest::addColumn<QString>("error");
    // Each file is larger than the limit, so its write stops part way; a
    // small letter's files fit, and its commit record, written last, not.
    const QString reason = QStringLiteral(": File too large");
    QTest::newRow("object file") << false << 4000 << "Error writing object file person/ifxg4 (\"Ann\")" + reason;
    QTest::newRow("letter file") << true << 4000 << "Error writing letter content file letter/1/1/content" + reason;
    QTest::newRow("commit record") << true << 0
                                   << "Error writing letter commit record letter/1/1/.quodex-commit" + reason;
}

// A write that stops part way and then fails reports the system's reason,
// and leaves the old files.
void tst_HostileDirectories::partialWriteGivesTheSystemsReason()
{
    QFETCH(bool, letter);
    QFETCH(int, size);
    QFETCH(QString, error);
    FileMap before;
    DirFrontend &s = openSavedOldEdition(before);
    const QString text(size, QLatin1Char('x'));
    QByteArray key;
    if (letter) {
        editLetter(s);
        s.forEachWithPrefix(KeyEditor(&keyDecl_TextContent).bytes(), [&](int, const QByteArray &, spec::Value *value) {
            static_cast<value_TextAnnotated *>(value)->text.append(text);
        });
        key = letterKey(2, 1);
    } else {
        s.forEachWithPrefix(KeyEditor(&keyDecl_PersonObject).bytes(), [&](int, const QByteArray &, spec::Value *value) {
            static_cast<value_TextLine *>(value)->text = text;
        });
        key = classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    }
    QString failure;
    {
        const FileSizeLimit limit(100);
        QVERIFY2(limit.isSet(), "the file-size limit could not be set");
        failure = outcome([&] { s.commit(key); });
    }
    QCOMPARE(failure, "FrontendException: " + error);
    QVERIFY2(readTree(root) == before, "the old files are whole and nothing is left over");
}

// Typing an entry may set errno (an lstat of an entry removed meanwhile, on
// a file system whose listing gives no types); the listing goes on, and only
// a failing readdir fails it.
void tst_HostileDirectories::listingOutlastsFailedCallsForEntries()
{
    writeFiles(root, {{"person/ifxg4", annFile}, {"person/ijxq", oldAnnFile}, {"letter/1/1/content", "a\n"}});
    int calls = 0;
    DirectoryListing::observeEntries([&](const QString &) {
        struct stat info;
        ++calls;
        QVERIFY(::lstat("/nonexistent/entry", &info) != 0 && errno == ENOENT);
    });
    DirectoryListing listing;
    int error = 0;
    QVERIFY2(listing.read(root + QStringLiteral("/person"), &error),
             qPrintable(QStringLiteral("a good listing failed: ") + RegularFile::reason(error)));
    QCOMPARE(listing.entries().size(), size_t(2));
    QCOMPARE(calls, 2);

    DirFrontend s{QDir(root)};
    QCOMPARE(loadDescribed(s, 2),
             (QStringList{"ok", "person-class Ann = #1", "person-class Bo = #2", "person-object 1 name en = 'Ann'",
                          "person-object 2 name en = 'Ann (old)'", "text-book 1 = #3", "text-letter 3 1 = #4",
                          "text-content 4 = [a]"}));
}

// Another program renames a directory away and puts a link to another in
// its place once the load listed the directory's parent or the directory
// itself: the load reads what it listed or refuses the link, and never
// reads through it.
void tst_HostileDirectories::directoryReplacedAfterListing_data()
{
    QTest::addColumn<QString>("directory");     // relative to the data directory
    QTest::addColumn<QString>("listedEntry");   // the swap comes when the load lists this entry...
    QTest::addColumn<int>("sighting");          // ...for this time
    QTest::addColumn<FileMap>("linked");        // what the link leads to
    QTest::addColumn<QStringList>("loaded");

    const QStringList asListed = {"ok", "person-class Ann = #1", "person-object 1 name en = 'Ann'", "text-book 1 = #2",
                                  "text-letter 2 1 = #3", "text-content 3 = [a]"};
    QTest::newRow("book, once the letter root is listed")
        << "letter/1" << "1" << 1 << FileMap{{"1/content", "b\n"}}
        << QStringList{"Error reading directory letter/1: is a symbolic link"};
    QTest::newRow("letter, once its book is listed")
        << "letter/1/1" << "1" << 2 << FileMap{{"content", "b\n"}}
        << QStringList{"Error reading directory letter/1/1: is a symbolic link"};
    QTest::newRow("letter, once it is listed") << "letter/1/1" << "content" << 1 << FileMap{{"content", "b\n"}} << asListed;
    QTest::newRow("category, once it is listed") << "person" << "ifxg4" << 1 << FileMap{{"ifxg4", oldAnnFile}} << asListed;
}

void tst_HostileDirectories::directoryReplacedAfterListing()
{
    QFETCH(QString, directory);
    QFETCH(QString, listedEntry);
    QFETCH(int, sighting);
    QFETCH(FileMap, linked);
    QFETCH(QStringList, loaded);
    const QString elsewhere = tempDir->path() + QStringLiteral("/elsewhere");
    writeFiles(elsewhere, linked);
    for (int workers : {0, 4}) {
        const QString edition = tempDir->path() + QStringLiteral("/edition-%1").arg(workers);
        writeFiles(edition, {{"person/ifxg4", annFile}, {"letter/1/1/content", "a\n"}});
        std::atomic<int> sightings{0};
        bool swapped = false;
        DirectoryListing::observeEntries([&](const QString &name) {
            if (name != listedEntry || ++sightings != sighting)
                return;
            const QString path = edition + QLatin1Char('/') + directory;
            swapped = QDir().rename(path, tempDir->path() + QStringLiteral("/moved-%1").arg(workers))
                && QFile::link(elsewhere, path);
        });
        DirFrontend s{QDir(edition)};
        const QStringList result = loadDescribed(s, workers);
        DirectoryListing::observeEntries(nullptr);
        QVERIFY2(swapped, qPrintable(QStringLiteral("%1 workers: the directory was not swapped").arg(workers)));
        QVERIFY2(result == loaded, qPrintable(QStringLiteral("%1 workers: %2").arg(workers).arg(result.join(QLatin1Char('\n')))));
    }
}

void tst_HostileDirectories::loadLeavesNoDescriptorOpen_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<bool>("loads");

    const FileMap letters = {{"letter/1/1/content", "a\n"}, {"letter/1/2/content", "b\n"}, {"letter/2/1/content", "c\n"}};
    FileMap loading = letters;
    loading.insert(QStringLiteral("person/ifxg4"), annFile);
    loading.insert(QStringLiteral("hist-comment/misc/jnqws"), "content [de]:\n\tx\n");
    FileMap failingFirst = letters;
    failingFirst.insert(QStringLiteral("person/ifxg4"), "not a section\n");
    FileMap failingLast = loading;
    failingLast.insert(QStringLiteral("intro/ifxg4"), "not a section\n");
    QTest::newRow("a load that succeeds") << loading << true;
    QTest::newRow("a load failing before the letters") << failingFirst << false;
    QTest::newRow("a load failing after them") << failingLast << false;
}

// The directories a load holds open are closed when it ends, however it ends.
void tst_HostileDirectories::loadLeavesNoDescriptorOpen()
{
    QFETCH(FileMap, files);
    QFETCH(bool, loads);
    writeFiles(root, files);
    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    for (int workers : {0, 4}) {
        const int before = openDescriptors();
        {
            DirFrontend s{QDir(root)};
            const QStringList loaded = loadDescribed(s, workers);
            QVERIFY2((loaded.value(0) == QLatin1String("ok")) == loads, qPrintable(loaded.join(QLatin1Char('\n'))));
        }
        QVERIFY2(openDescriptors() == before,
                 qPrintable(QStringLiteral("%1 workers: %2 descriptors open, %3 before").arg(workers).arg(openDescriptors()).arg(before)));
    }
}

// An edition of more books than the process may hold descriptors loads as
// any other: its books do not all stay open until their letters are read.
void tst_HostileDirectories::moreBooksThanDescriptors()
{
    constexpr int books = 80;
    FileMap files;
    QStringList expectedBooks;
    for (int book = 1; book <= books; ++book) {
        files.insert(QStringLiteral("letter/%1/1/content").arg(book), "a\n");
        expectedBooks << QStringLiteral("text-book %1").arg(book);
    }
    expectedBooks.sort();
    writeFiles(root, files);
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
    rlimit limit = old;
    limit.rlim_cur = 64;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &old); });
    for (int workers : {0, 4}) {
        DirFrontend s{QDir(root)};
        const QStringList loaded = loadDescribed(s, workers);
        QVERIFY2(loaded.value(0) == QLatin1String("ok"),
                 qPrintable(QStringLiteral("%1 workers: %2").arg(workers).arg(loaded.value(0))));
        QStringList loadedBooks = loaded.filter(QRegularExpression(QStringLiteral("^text-book ")));
        loadedBooks.replaceInStrings(QRegularExpression(QStringLiteral(" = #\\d+$")), QString());
        loadedBooks.sort();
        QCOMPARE(loadedBooks, expectedBooks);
        QCOMPARE(loaded.filter(QStringLiteral("= [a]")).size(), books);
    }
}

void tst_HostileDirectories::failedSyncUndoesARename_data()
{
    QTest::addColumn<int>("type");        // the location type it moves to
    QTest::addColumn<int>("failingSync");

    // In one directory one sync makes the rename durable; across two, each
    // directory's sync.
    QTest::newRow("same directory") << 0 << 1;
    QTest::newRow("other directory, its sync") << 1 << 1;
    QTest::newRow("other directory, the old one's sync") << 1 << 2;
}

// A rename that is not on disk yet could come undone at a power cut while
// the user goes on under the new name: a failing sync undoes it and says so.
void tst_HostileDirectories::failedSyncUndoesARename()
{
    QFETCH(int, type);
    QFETCH(int, failingSync);
    writeFiles(root, {{"location/place/ifxg4", annFile}});
    DirFrontend &s = openStore(root);
    const FileMap before = readTree(root);
    FileSync::failSyncAfter(failingSync);
    const QString result = outcome([&] {
        s.moveValue(classKey(&keyDecl_LocationClass, QStringLiteral("Ann"), 0),
                    classKey(&keyDecl_LocationClass, QStringLiteral("Bo"), type));
    });
    FileSync::failSyncAfter(0);
    QVERIFY2(result.startsWith(QStringLiteral("FrontendException: Error writing object file "))
                 && result.endsWith(QStringLiteral("ijxq (\"Bo\"): Input/output error")),
             qPrintable(QStringLiteral("a rename whose sync failed gave: ") + result));
    FileMap kept = readTree(root);
    QVERIFY2(kept == before, qPrintable(QStringLiteral("after the failed rename: ") + QStringList(kept.keys()).join(QLatin1Char(' '))));
}

void tst_HostileDirectories::renameNeverReplaces_data()
{
    QTest::addColumn<bool>("fallback");   // as on a file system without RENAME_NOREPLACE
    QTest::addColumn<QString>("target");  // what is there: "nothing", "file", "link", "directory", "fifo"

    for (bool fallback : {false, true}) {
        for (const char *target : {"nothing", "file", "link", "directory", "fifo"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(fallback ? "fallback" : "native", target)))
                << fallback << QString::fromLatin1(target);
        }
    }
}

// What another program put under the name a rename goes to is never replaced.
void tst_HostileDirectories::renameNeverReplaces()
{
    QFETCH(bool, fallback);
    QFETCH(QString, target);
    writeFiles(root, {{"from", "mine"}});
    const QString to = root + QStringLiteral("/to");
    if (target == QLatin1String("file"))
        writeFiles(root, {{"to", "theirs"}});
    else if (target == QLatin1String("link"))
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), to));
    else if (target == QLatin1String("directory"))
        QVERIFY(QDir().mkdir(to));
    else if (target == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(to).constData(), 0600) == 0);
    const FileMap before = readTree(root);

    RegularFile::forceRenameFallback(fallback);
    errno = 0;
    const int result = RegularFile::renameNoReplace(root + QStringLiteral("/from"), to);
    const int error = errno;
    RegularFile::forceRenameFallback(false);
    if (target == QLatin1String("nothing")) {
        QVERIFY2(result == 0, qPrintable(RegularFile::reason(error)));
        QCOMPARE(readTree(root), (FileMap{{"to", "mine"}}));
        return;
    }
    QVERIFY2(result == -1 && error == EEXIST,
             qPrintable(QStringLiteral("renaming onto a %1 gave %2 (%3)").arg(target).arg(result).arg(RegularFile::reason(error))));
    QVERIFY2(readTree(root) == before, "the rename changed what was there");
}

QTEST_MAIN(tst_HostileDirectories)
#include "tst_hostiledirectories.moc"
