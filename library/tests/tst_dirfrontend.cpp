/*
 * Checks a DirFrontend store against real directory trees: what loading makes of the files, what a
 * save writes, and what is left untouched when a save is refused. A typical test puts files under
 * the root with writeFiles, loads them through openStore, edits values by key, and triggers disk
 * work with commit, moveValue, removeValue or a suspendSync and resumeSync pair. It then compares
 * the tree from readTree and the message that outcome caught with literal expectations. Ids are
 * handed out in load order, so the small numbers in the keys depend on which files a test wrote
 * first. Callbacks set on the store play the user's answer or another program that interferes
 * halfway.
 */
#include "base32.h"
#include "dirfrontend_v1_0.h"
#include "editiongenerator.h"
#include "enums_v1_0.h"
#include "spec_v1_0.h"
#include "editionfixture.h"
#include "regularfile.h"
#include "testsupport.h"

#include <QScopeGuard>

#include <QDirIterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <QtTest>

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;
using namespace testsupport;
using namespace editionfixture;

namespace {

// Person "Ann" is "ifxg4" in base32, "Bo" is "ijxq", "Kai" is "jnqws".
const char *const ann = "ifxg4";
// Ann's file name as messages show it: with the name it stands for.
const char *const shownAnn = "ifxg4 (\"Ann\")";

// Writes a generated edition of `objects` objects and `letters` letters,
// `lettersPerBook` to a book, into `root`. Returns why it could not, or nothing.
QString generatedEdition(const QString &root, int objects, int letters, int lettersPerBook)
{
    // The shape is the generator's input; with 50 letters at 7 to a book, for example, the letters
    // do not divide evenly, so a caller can get books of different sizes.
    EditionGenerator::Shape shape;
    shape.objects = objects;
    shape.letters = letters;
    shape.lettersPerBook = lettersPerBook;
    QString failure;
    // An empty string means success to the callers, so a write that returns false without giving a
    // reason gets a text here. Otherwise a test would go on with a half-written edition.
    if (!EditionGenerator(shape).write(QDir(root), &failure) && failure.isEmpty())
        failure = QStringLiteral("the edition could not be written");
    return failure;
}

// Writes `bytes` over the file at `path` in place, as an editor that keeps
// the file's inode does.
void rewriteInPlace(const QString &path, const QByteArray &bytes)
{
    // Opening with WriteOnly truncates the existing file instead of replacing it, so the inode
    // stays the same. The bytes are flushed when the QFile goes out of scope, so they are on disk
    // when the helper returns.
    QFile file(path);
    // A failing QVERIFY2 here marks the running test as failed but returns from this helper alone;
    // the calling test function carries on with its next statement.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QVERIFY(file.write(bytes) == bytes.size());
}

// Returns the modification time of the file at `path`.
timespec modificationTime(const QString &path)
{
    // Zeroed first, so that a path that cannot be examined yields time zero and not an
    // indeterminate value.
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

// Puts the modification time `time` back on the file at `path`, as
// `touch -r` or `cp -p` do; its status-change time cannot be put back.
void setModificationTime(const QString &path, const timespec &time)
{
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time to put back.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name. A new test therefore needs its declaration here as well as its body,
// and a table needs the matching name.
class tst_DirFrontend : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, and before every row of a table, so no row
    // sees files or a store from the one before.
    void init();

    void load_data();
    void load();
    void sampleEditionRoundTrip();

    void writeObjectFiles();
    void writeLetterFiles();
    void lineBreaksNeverBreakTheFormat();
    void sectionsKeepTheirLines();

    void failedValidationLeavesFileIntact();
    void failedWriteLeavesNoTrace();
    void failedCommitNamesTheObject_data();
    void failedCommitNamesTheObject();
    void letterFilesAreReplacedTogether();
    void renameMovesTheFile();
    void failedRemovalIsReported();
    void removeLetter();
    void bookOfUnknownId();
    void refusedWrites();
    void symbolicLinksAreNotFollowed();
    void filesChangedOnDisk_data();
    void filesChangedOnDisk();
    void removedLetterDirectory_data();
    void removedLetterDirectory();
    void addOntoAFileAnotherProgramCreated_data();
    void addOntoAFileAnotherProgramCreated();
    void changeJustBeforeTheRename_data();
    void changeJustBeforeTheRename();
    void rewriteKeepingTheTimesIsSeen_data();
    void rewriteKeepingTheTimesIsSeen();
    void knownPathsFollowRenamesAndRemovals();
    void sameBytesUnderNewTimesAreNoChange_data();
    void sameBytesUnderNewTimesAreNoChange();
    void forgetValueLeavesFiles();
    void failuresNameTheirFolder();
    void parallelLoadGivesTheSequentialStore();
    void failedLoadOfALargeEditionReturns();
    void failuresOfAnyKindMeetTheirTurn_data();
    void failuresOfAnyKindMeetTheirTurn();

private:
    // Declared before the store, so it is destroyed after it: the directory is still there while
    // the store goes away.
    QScopedPointer<QTemporaryDir> tempDir;
    // The edition is a subdirectory of the temporary directory, not the directory itself, which
    // leaves room beside it for files that belong to no edition, as the symbolic link test needs.
    QString root;
    // Owns the store that openStore hands out by reference. Some tests build further DirFrontend
    // objects on the stack to read the same tree with nothing left over in memory.
    QScopedPointer<DirFrontend> store;

    // Builds a new store on the root and loads it, so it also serves to reopen a tree in the
    // middle of a test. The reference is good until the next call, which deletes the earlier
    // store. An exception from loading goes straight to the test, so tests that expect a failed
    // load call load themselves inside outcome.
    DirFrontend &openStore()
    {
        store.reset(new DirFrontend(QDir(root)));
        store->load();
        return *store;
    }
};

void tst_DirFrontend::init()
{
    // The old store goes before the next line deletes the temporary directory it was working on.
    store.reset();
    tempDir.reset(new QTemporaryDir);
    QVERIFY(tempDir->isValid());
    root = tempDir->path() + QStringLiteral("/edition");
    QVERIFY(QDir().mkpath(root));
}

// Each row gives a tree to write, the lines that describe the loaded store, and an error. A path
// that ends in a slash stands for a directory. Where the error is not empty, it is the whole
// expected result and the entries stay empty.
void tst_DirFrontend::load_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("empty directory") << FileMap{} << QStringList{} << none;
    // Shows the text format at work: lines of a section are indented by one tab, and the blank
    // line between them counts as an empty line of text, so the biography becomes a, nothing, b
    // and is described as [a||b]. The sex has no language, which the description shows as (null),
    // and the letter f is stored as 2.
    QTest::newRow("person") << FileMap{{"person/ifxg4", "name [en]:\n\tAnn\nsex:\n\tf\nbiography [de]:\n\ta\n\n\tb\n"}}
                            << QStringList{"person-class Ann = #1", "person-object 1 name en = 'Ann'",
                                           "person-object 1 sex (null) = sex 2", "person-object 1 biography de = [a||b]"}
                            << none;
    // A header alone is enough to create a value: the sex becomes 0 and the title an empty string.
    // A line with nothing but its tab gives the links the same empty string.
    QTest::newRow("empty sections create values") << FileMap{{"person/ifxg4", "sex:\ntitle [en]:\nlinks [de]:\n\t\n"}}
                                                  << QStringList{"person-class Ann = #1", "person-object 1 sex (null) = sex 0",
                                                                 "person-object 1 title en = ''", "person-object 1 links de = ''"}
                                                  << none;
    // A repeated section replaces the value when it has text and leaves it alone when it has none.
    // The biography goes from x to y, while the title keeps A and the sex keeps 2 although their
    // second sections are empty.
    QTest::newRow("a section again changes its value")
        << FileMap{{"person/ifxg4", "title [en]:\n\tA\nbiography [de]:\n\tx\nsex:\n\tf\ntitle [en]:\nbiography [de]:\n\ty\nsex:\n"}}
        << QStringList{"person-class Ann = #1", "person-object 1 sex (null) = sex 2", "person-object 1 title en = 'A'",
                       "person-object 1 biography de = [y]"}
        << none;
    // An unknown letter is no error: it gives the same 0 that an empty section gives.
    QTest::newRow("any other sex is unset") << FileMap{{"person/ifxg4", "sex:\n\tx\n"}}
                                            << QStringList{"person-class Ann = #1", "person-object 1 sex (null) = sex 0"} << none;
    // U+FEFF is invisible, and pasted names may begin with it.
    QTest::newRow("name beginning with U+FEFF") << FileMap{{"person/56536qlony", "sex:\n\tf\n"}}
                                               << QStringList{"person-class " + QString(QChar(0xFEFF)) + "Ann = #1",
                                                              "person-object 1 sex (null) = sex 2"}
                                               << none;
    // The content would be refused as an invalid line if it were parsed, so a clean load with no
    // entries shows that the file was passed over before any parsing.
    QTest::newRow("hidden files are not objects") << FileMap{{"person/.ifxg4", "garbage\n"}} << QStringList{} << none;
    // Places are loaded before regions, so Bo gets id 1 and Ann id 2. The empty file for Bo still
    // makes an object, just one without properties.
    QTest::newRow("locations by type") << FileMap{{"location/region/ifxg4", "name [en]:\n\tAnn\n"}, {"location/place/ijxq", ""}}
                                       << QStringList{"location-class place Bo = #1", "location-class region Ann = #2",
                                                      "location-object 2 name en = 'Ann'"}
                                       << none;
    // Persons come before historical comments and these before intros, so the ids run Bo, Kai,
    // Ann. Other tests count on this order when they write ids into keys as plain numbers.
    QTest::newRow("ids follow the load order") << FileMap{{"intro/ifxg4", ""}, {"person/ijxq", ""}, {"hist-comment/misc/jnqws", "content [de]:\n\tx\n"}}
                                               << QStringList{"person-class Bo = #1", "hist-comment-class misc Kai = #2",
                                                              "hist-comment-object 2 content de = [x]", "intro-class Ann = #3"}
                                               << none;
    QTest::newRow("unknown property") << FileMap{{"person/ifxg4", "shoe-size:\n"}} << QStringList{} << "No such property for person (person/ifxg4 (\"Ann\")), line 1: 'shoe-size:'";
    QTest::newRow("unknown language") << FileMap{{"bibliography/sources/ifxg4", "link [fr]:\n"}} << QStringList{} << "No such language for bibliography property (bibliography/sources/ifxg4 (\"Ann\")), line 1: 'link [fr]:'";
    QTest::newRow("two lines for one") << FileMap{{"location/place/ifxg4", "name [en]:\n\ta\n\tb\n"}} << QStringList{} << "multiple lines of text for single-line text property for location (location/place/ifxg4 (\"Ann\")), line 1: 'name [en]:'";
    QTest::newRow("comment noun") << FileMap{{"phil-comment/ifxg4", "remark:\n"}} << QStringList{} << "No such property for philological comment (phil-comment/ifxg4 (\"Ann\")), line 1: 'remark:'";
    // Here the line itself is at fault, so the message carries its own number, 2, and its own text
    // instead of the header's.
    QTest::newRow("invalid line") << FileMap{{"intro/ifxg4", "title [en]:\nno tab\n"}} << QStringList{} << "invalid line in properties file : 'no tab' (intro/ifxg4 (\"Ann\")), line 2";

    const QByteArray letterFiles = "letter/1/2/";
    // Ids follow the order of reading: book 1, letter 2, then annotation 3 from hist-comment and 4
    // and 5 from person-ref in file order. The content lists them by position in the text instead,
    // so 5 at 1.2 comes before 4 at 2.1. The marks after the range decide punc: none gives 0, a
    // bar gives 1, a bar and a dot give 2. Annotation 5 has no text and so no text-comment line.
    QTest::newRow("letter")
        << FileMap{{letterFiles + "content", "A b c\n\nd e\n"},
                   {letterFiles + "metadata", "date [en]:\n\t1838\nsummary [de]:\n\tx\n\ty\n"},
                   {letterFiles + "translation", "[en]:\n\tA\n[de]:\n\tB\n"},
                   {letterFiles + "person-ref", "@p2w1-p2w2|.:\n\t[en]\n\t\tAnn\n@p1w2:\n"},
                   {letterFiles + "hist-comment", "@p1w1-p1w3|:\n\t[de]\n\t\tx\n\t[en]\n\t\ty\n"}}
        << QStringList{"text-book 1 = #1", "text-letter 1 2 = #2",
                       "text-content 2 = [A b c||d e] @1.1-1.3 punc 1 type 1 #3 @1.2-1.2 punc 0 type 3 #5 @2.1-2.2 punc 2 type 3 #4",
                       "text-comment 2 3 en = [y]", "text-comment 2 3 de = [x]", "text-comment 2 4 en = [Ann]",
                       "text-metadata 2 summary de = [x|y]", "text-metadata 2 date en = '1838'",
                       "text-translation 2 en = [A]", "text-translation 2 de = [B]"}
        << none;
    // The first number in a letter's entry is the id of its book, not the book's number: the
    // letter in book 3 reads 1 4. Ids go down the tree, so the letter takes 2 before book 5 takes
    // 3. A letter directory without files still gets an empty content.
    QTest::newRow("letter without files") << FileMap{{"letter/3/4/", ""}, {"letter/5/", ""}}
                                          << QStringList{"text-book 3 = #1", "text-book 5 = #3", "text-letter 1 4 = #2", "text-content 2 = []"}
                                          << none;
    // Both 007 and 7 read as the number 7, so accepting the padded form would let two directories
    // claim one book. The letter is padded too, but the book is met first and named in the
    // message.
    QTest::newRow("leading zeros are not the written form") << FileMap{{"letter/007/0010/", ""}} << QStringList{}
        << "Book not named in its written form: letter/007 (written form: letter/7)";
    // A plain file directly under letter is ignored, whereas a directory there must have a number
    // for its name, as the next row shows.
    QTest::newRow("plain files beside books") << FileMap{{"letter/notes.txt", "x"}} << QStringList{} << none;
    QTest::newRow("book not a number") << FileMap{{"letter/one/", ""}} << QStringList{} << "invalid book: directory is not a valid number (letter/one)";
    // The number is 2 to the power of 32 plus 1. Cut down to 32 bits it would silently become book
    // 1, so it has to be refused as out of range.
    QTest::newRow("book wider than 32 bits") << FileMap{{"letter/4294967297/", ""}} << QStringList{} << "invalid book: directory is not a valid number (letter/4294967297)";
    // This is exactly 2 to the power of 32, one more than 32 bits hold; cut down, it would become
    // letter 0.
    QTest::newRow("letter wider than 32 bits") << FileMap{{"letter/1/4294967296/", ""}} << QStringList{} << "invalid letter: directory is not a valid number (letter/1/4294967296)";
    QTest::newRow("letter not a number") << FileMap{{"letter/1/x/", ""}} << QStringList{} << "invalid letter: directory is not a valid number (letter/1/x)";
    QTest::newRow("comment language") << FileMap{{letterFiles + "phil-comment", "@p1w1:\n\t[fr]\n\t\tx\n"}} << QStringList{} << "No such language for letter comment (letter/1/2/phil-comment), line 1: '@p1w1:'";
    QTest::newRow("translation without language") << FileMap{{letterFiles + "translation", "\tx\n"}} << QStringList{} << "No such language for letter translation (letter/1/2/translation), line 1: '\tx'";
    QTest::newRow("metadata noun") << FileMap{{letterFiles + "metadata", "weather [en]:\n"}} << QStringList{} << "No such property for letter (letter/1/2/metadata), line 1: 'weather [en]:'";
    // The trailing slash makes content a directory, so the load finds something under the right
    // name that it cannot read as a file.
    QTest::newRow("unreadable letter file") << FileMap{{letterFiles + "content/", ""}} << QStringList{} << "Error opening letter content file letter/1/2/content: not a regular file";
}

void tst_DirFrontend::load()
{
    QFETCH(FileMap, files);
    QFETCH(QStringList, entries);
    QFETCH(QString, error);
    writeFiles(root, files);
    // Taken before any load, so that the comparison at the end covers the sequential load as well
    // as the threaded one.
    const FileMap before = readTree(root);
    // Reading on several threads loads exactly what reading one by one does.
    DirFrontend sequential{QDir(root)};
    // The second argument of loadDescribed is the number of workers, with 0 for reading file by
    // file. The result is the word ok followed by the store's description, or a single line with
    // the error.
    const QStringList oneByOne = loadDescribed(sequential, 0);
    store.reset(new DirFrontend(QDir(root)));
    const QStringList loaded = loadDescribed(*store, 4);
    QCOMPARE(loaded, oneByOne);
    // For a failed load the message must be the only line, and it has already been found equal for
    // both ways of reading.
    if (!error.isEmpty()) {
        QCOMPARE(loaded, QStringList{error});
        return;
    }
    QCOMPARE(loaded, QStringList{"ok"} + entries);
    // If a load left write-through suspended, later commits would not reach the disk as the other
    // tests expect.
    QVERIFY2(!store->isSyncSuspended(), "loading ends with write-through on");
    QVERIFY2(readTree(root) == before, "loading writes nothing");
}

void tst_DirFrontend::sampleEditionRoundTrip()
{
    // The macro expands to a string literal, so the compiler joins it with the path that follows.
    const QString sample = QStringLiteral(QUODEX_EXAMPLES_DIR "/sample-edition");
    const FileMap original = readTree(sample);
    // Without this check an empty or missing sample would let every comparison below succeed with
    // nothing to compare.
    QVERIFY2(original.size() > 50, "the sample edition is missing");
    // The sample is copied into the temporary root, so the save below rewrites the copy and leaves
    // the sample itself alone.
    writeFiles(root, original);

    DirFrontend &s = openStore();
    const QStringList described = describeStore(s);
    QVERIFY(described.filter(QStringLiteral("person-class ")).size() >= 6);
    QVERIFY(described.filter(QRegularExpression(QStringLiteral("^text-letter "))).size() >= 5);
    // A round trip proves little about a kind of annotation that the sample lacks, so each type
    // from 1 to 5 must occur at least once. The trailing space in the pattern keeps type 1 from
    // matching a longer number.
    for (int type = 1; type <= 5; ++type) {
        QVERIFY2(described.filter(QRegularExpression(QStringLiteral("^text-content .* type %1 ").arg(type))).size() > 0,
                 qPrintable(QStringLiteral("no annotation of type %1").arg(type)));
    }

    // Suspending and resuming with no edit in between writes the whole store out, which is how the
    // tests save everything at once.
    s.suspendSync();
    s.resumeSync();
    const FileMap saved = readTree(root);
    // The file names are compared first, so a file that was added or dropped shows up as such
    // before the bytes are compared one file at a time.
    QCOMPARE(saved.keys(), original.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        QVERIFY2(saved.value(it.key()) == it.value(), qPrintable(QStringLiteral("%1 changed on save").arg(it.key())));

    // Loading what was saved gives the same store.
    DirFrontend again{QDir(root)};
    again.load();
    QCOMPARE(describeStore(again), described);
}

void tst_DirFrontend::writeObjectFiles()
{
    DirFrontend &s = openStore();
    // The id links the two kinds of key: the class key maps the name to the id, and the property
    // keys start from the id. They do not contain the name, which is why a rename needs no change
    // to them.
    const quint64 id = s.acquireId(&declType_ObjectId);
    s.typedValue<value_ObjectRef>(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")), true)->id = quint32(id);
    // German, language 2, is created before English, language 1, on purpose. The file must list
    // English first, so its order comes from the keys and not from the order of creation.
    s.typedValue<value_TextLine>(objectKey(&keyDecl_PersonObject, id, 2, 2), true)->text = QStringLiteral("Anna");
    s.typedValue<value_TextLine>(objectKey(&keyDecl_PersonObject, id, 2, 1), true)->text = QStringLiteral("Ann");
    // An empty single-line text is written as a header and a line holding just a tab. The empty
    // biography further down has no lines at all and gets the header alone.
    s.typedValue<value_TextLine>(objectKey(&keyDecl_PersonObject, id, 6, 1), true);
    // Language 0 stands for a property without a language, so its header has no brackets. The
    // value 1 is written as m.
    s.typedValue<value_PersonSex>(objectKey(&keyDecl_PersonObject, id, 3, 0), true)->sex = 1;
    // Each line gets one tab in front and is otherwise kept, so the empty line becomes a lone tab
    // and the last one starts with two tabs and keeps its trailing space.
    s.typedValue<value_TextMultiline>(objectKey(&keyDecl_PersonObject, id, 25, 1), true)->text =
        QStringList{"one", "", "\tthree "};
    s.typedValue<value_TextMultiline>(objectKey(&keyDecl_PersonObject, id, 25, 2), true);
    // Properties live in their object's file, so it is the object's class key that writes them.
    // The commit after this check shows that the same values do reach the disk that way.
    s.commit(objectKey(&keyDecl_PersonObject, id, 2, 1));
    QVERIFY2(readTree(root).isEmpty(), "a property key writes nothing");

    s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")));
    QCOMPARE(readTree(root), (FileMap{{QStringLiteral("person/") + ann,
                                       "name [en]:\n\tAnn\nname [de]:\n\tAnna\nsex:\n\tm\ntitle [en]:\n\t\n"
                                       "biography [en]:\n\tone\n\t\n\t\tthree \nbiography [de]:\n"}}));

    // An object without values is an empty file in its type's directory.
    const quint64 place = s.acquireId(&declType_ObjectId);
    // The last part of the key is the location's type; 1 selects the region directory and 0, used
    // elsewhere, the place directory.
    s.typedValue<value_ObjectRef>(classKey(&keyDecl_LocationClass, QStringLiteral("Bo"), 1), true)->id = quint32(place);
    s.commit(classKey(&keyDecl_LocationClass, QStringLiteral("Bo"), 1));
    QCOMPARE(readTree(root).value(QStringLiteral("location/region/ijxq")), QByteArray(""));
    // Needed beside the line above, because looking up a missing path also gives an empty byte
    // array, which would pass that comparison.
    QVERIFY(readTree(root).contains(QStringLiteral("location/region/ijxq")));
}

void tst_DirFrontend::writeLetterFiles()
{
    DirFrontend &s = openStore();
    // The book's key ends in its number as four bytes, here 2, while the value holds its id, here
    // 1. Letter keys name the id and directories the number, so letterKey(1, 4) ends up in
    // letter/2/4.
    s.typedValue<value_ObjectRef>(KeyEditor(&keyDecl_TextBook).bytes() + hex("00 00 00 02"), true)->id = 1;
    s.commit(KeyEditor(&keyDecl_TextBook).bytes() + hex("00 00 00 02"));
    QVERIFY2(readTree(root).isEmpty(), "a book key writes nothing");

    auto *content = s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 5), true);
    content->text = QStringList{"A b c", "", "d e"};
    // The fields are first paragraph and word, last paragraph and word, punc, type and id. This
    // one covers words 1 to 2 of paragraph 2, and the file shows it as @p2w1-p2w2 with a bar and a
    // dot.
    Annotation later{2, 1, 2, 2, 2, 3, 7};
    // First and last word are the same, so the file names the position once, as @p1w2, and with
    // punc 0 adds no mark.
    Annotation single{1, 2, 1, 2, 0, 3, 8};
    Annotation comment{1, 1, 1, 3, 1, 1, 9};
    // Handed over out of text order, so that the sorting done by the save can be seen both in the
    // files and in the store.
    content->comments = {later, single, comment};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextComment, 5, 7, 1), true)->text = QStringList{"Ann"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextComment, 5, 9, 2), true)->text = QStringList{"x", "", "y"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextComment, 5, 9, 1), true)->text = QStringList{"z"};
    s.typedValue<value_TextLine>(letterIdKey(&keyDecl_TextMetadata, 5, 2, 1), true)->text = QStringLiteral("1838");
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextMetadata, 5, 1, 2), true)->text = QStringList{"a", "b"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextTranslation, 5, 2), true)->text = QStringList{"B"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextTranslation, 5, 1), true)->text = QStringList{"A", "", "C"};
    // The letter's reference comes after its parts, which hang on the letter's id 5; nothing is
    // written until the commit below, so the order of creation is free.
    s.typedValue<value_ObjectRef>(letterKey(1, 4), true)->id = 5;
    s.commit(letterKey(1, 4));

    const QString dir = QStringLiteral("letter/2/4/");
    // A letter is saved as eight files even where some have nothing to say. In the comment files
    // the language sits one tab deep and the text two, so an empty line of text is written as two
    // tabs.
    const FileMap expected = {
        {dir + "content", "A b c\n\nd e\n"},
        {dir + "metadata", "summary [de]:\n\ta\n\tb\ndate [en]:\n\t1838\n"},
        {dir + "translation", "[en]:\n\tA\n\t\n\tC\n[de]:\n\tB\n"},
        {dir + "hist-comment", "@p1w1-p1w3|:\n\t[en]\n\t\tz\n\t[de]\n\t\tx\n\t\t\n\t\ty\n"},
        {dir + "phil-comment", ""},
        {dir + "person-ref", "@p1w2:\n@p2w1-p2w2|.:\n\t[en]\n\t\tAnn\n"},
        {dir + "location-ref", ""},
        {dir + "paragraph-ref", ""},
    };
    QCOMPARE(readTree(root), expected);
    // The map leads from the letter's id to the number of its directory, here from 5 to 4.
    QCOMPARE(s.dirNumbers.value(5), quint64(4));
    // The sorted order stays in the store.
    QCOMPARE(content->comments.first().id, 9u);
}

void tst_DirFrontend::lineBreaksNeverBreakTheFormat()
{
    DirFrontend &s = openStore();
    s.typedValue<value_ObjectRef>(classKey(&keyDecl_IntroClass, QStringLiteral("Ann")), true)->id = 1;
    // The pair of carriage return and line feed becomes one space, and so does the single line
    // feed. Written as they are, they would start new lines without a tab, which the reader
    // refuses as invalid.
    s.typedValue<value_TextLine>(objectKey(&keyDecl_IntroObject, 1, 1, 1), true)->text = QStringLiteral("A pasted\r\ncitation\nhere");
    // A multi-line text may break lines, so the line feed inside the first string becomes a line
    // of its own. The two strings in memory come back as three after reloading.
    s.typedValue<value_TextMultiline>(objectKey(&keyDecl_IntroObject, 1, 2, 1), true)->text = QStringList{"one\ntwo", "three"};
    s.commit(classKey(&keyDecl_IntroClass, QStringLiteral("Ann")));
    QCOMPARE(readTree(root).value(QStringLiteral("intro/") + ann),
             QByteArray("title [en]:\n\tA pasted citation here\ntext [en]:\n\tone\n\ttwo\n\tthree\n"));

    DirFrontend reloaded{QDir(root)};
    QCOMPARE(outcome([&] { reloaded.load(); }), QStringLiteral("ok"));
    QCOMPARE(reloaded.typedValue<value_TextMultiline>(objectKey(&keyDecl_IntroObject, 1, 2, 1), false)->text,
             (QStringList{"one", "two", "three"}));
}

// Texts with blank lines at the end must not spill over into the section that follows. The English
// comment and translation end in lines of white space, directly ahead of German sections that have
// to come back complete.
void tst_DirFrontend::sectionsKeepTheirLines()
{
    DirFrontend &s = openStore();
    s.typedValue<value_ObjectRef>(KeyEditor(&keyDecl_TextBook).bytes() + hex("00 00 00 01"), true)->id = 1;
    s.typedValue<value_ObjectRef>(letterKey(1, 1), true)->id = 2;
    auto *content = s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 2), true);
    // The content has two words in one paragraph, and the annotation spans both, so the comment
    // file has a valid range to write.
    content->text = QStringList{"a b"};
    content->comments = {Annotation{1, 1, 1, 2, 0, 2, 3}};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextComment, 2, 3, 1), true)->text = QStringList{"en", "", " "};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextComment, 2, 3, 2), true)->text = QStringList{"de"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextTranslation, 2, 1), true)->text = QStringList{"", "\t"};
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextTranslation, 2, 2), true)->text = QStringList{"x", " "};
    s.commit(letterKey(1, 1));

    DirFrontend reloaded{QDir(root)};
    reloaded.load();
    const QStringList described = describeStore(reloaded);
    // Three lines were stored, en, an empty one and a space; the lines of white space at the end
    // are gone after the reload.
    QVERIFY2(described.contains(QStringLiteral("text-comment 2 3 en = [en]")), qPrintable(described.join(QLatin1Char('\n'))));
    QVERIFY2(described.contains(QStringLiteral("text-comment 2 3 de = [de]")), qPrintable(described.join(QLatin1Char('\n'))));
    QVERIFY2(described.contains(QStringLiteral("text-translation 2 de = [x]")), qPrintable(described.join(QLatin1Char('\n'))));
}

void tst_DirFrontend::failedValidationLeavesFileIntact()
{
    // This is the one object in the tree, so it is loaded with id 1, the number the property key
    // below uses.
    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"}});
    DirFrontend &s = openStore();
    // A property no file can name fails the save before the disk is touched.
    s.typedValue<value_TextLine>(objectKey(&keyDecl_PersonObject, 1, 0, 1), true);
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }),
             QStringLiteral("SpecException: cannot convert null value to enum value"));
    QCOMPARE(readTree(root), (FileMap{{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"}}));
}

void tst_DirFrontend::failedWriteLeavesNoTrace()
{
    // The extra level turns the person's own path into a directory. Loading passes over it, since
    // no object comes from it, but a save cannot put a file in its place.
    writeFiles(root, {{QStringLiteral("person/") + ann + QStringLiteral("/keep"), "x"}});
    DirFrontend &s = openStore();
    s.typedValue<value_ObjectRef>(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")), true)->id = 1;
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }),
             QStringLiteral("FrontendException: Error writing object file person/") + shownAnn + QStringLiteral(": Is a directory"));
    // Besides the untouched directory, the comparison of the whole tree shows that no temporary
    // file of the failed save stays behind.
    QCOMPARE(readTree(root), (FileMap{{QStringLiteral("person/") + ann + QStringLiteral("/keep"), "x"}}));
}

// Names with letters outside ASCII and with brackets and spaces, so that the message has to show
// the readable name unchanged beside its base32 form.
void tst_DirFrontend::failedCommitNamesTheObject_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    const QString heinrich = QString::fromUtf8("Heinrich Öttinger");
    const QString wien = QString::fromUtf8("Wien (Österreich)");
    QTest::newRow("person") << classKey(&keyDecl_PersonClass, heinrich) << "person/" << heinrich;
    QTest::newRow("location of a type") << classKey(&keyDecl_LocationClass, wien, 0) << "location/place/" << wien;
}

// A failure names the object's file and, readable without a converter, the
// name it stands for.
void tst_DirFrontend::failedCommitNamesTheObject()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    // The file name is worked out from the name, so the expected message holds both forms without
    // a hand-written base32 string.
    const QString file = dir + toBase32(name);
    writeFiles(root, {{file + QStringLiteral("/keep"), "x"}});
    DirFrontend &s = openStore();
    s.typedValue<value_ObjectRef>(key, true)->id = 1;
    QCOMPARE(outcome([&] { s.commit(key); }), QStringLiteral("FrontendException: Error writing object file ") + file
                                                  + QStringLiteral(" (\"") + name + QStringLiteral("\"): Is a directory"));
}

void tst_DirFrontend::letterFilesAreReplacedTogether()
{
    writeFiles(root, {{"letter/1/1/content", "old\n"}});
    DirFrontend &s = openStore();
    // Made after the load, so that the load succeeds and the obstacle appears only at the save. It
    // blocks a single one of the letter's eight files.
    QVERIFY(QDir(root).mkpath(QStringLiteral("letter/1/1/paragraph-ref")));
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 2), false)->text = QStringList{"new"};
    QCOMPARE(outcome([&] { s.commit(letterKey(1, 1)); }), QStringLiteral("FrontendException: Error writing letter comment file letter/1/1/paragraph-ref: Is a directory"));
    // The content could have been written without trouble, but a letter's files change as a group:
    // one that cannot be replaced leaves the others with their old bytes. readTree lists files, so
    // the empty paragraph-ref directory does not appear.
    QCOMPARE(readTree(root), (FileMap{{"letter/1/1/content", "old\n"}}));
}

void tst_DirFrontend::renameMovesTheFile()
{
    writeFiles(root, {{QStringLiteral("location/place/") + ann, "name [en]:\n\tAnn\n"}});
    DirFrontend &s = openStore();
    // The name and the type change together, so the file moves to another directory as well as to
    // another name.
    s.moveValue(classKey(&keyDecl_LocationClass, QStringLiteral("Ann"), 0), classKey(&keyDecl_LocationClass, QStringLiteral("Bo"), 1));
    QCOMPARE(readTree(root), (FileMap{{"location/region/ijxq", "name [en]:\n\tAnn\n"}}));

    // A new name that cannot be written keeps the old file and the old key.
    const QString longName(200, QLatin1Char('x'));
    // Base32 turns five bits into one character, so 200 characters of eight bits become 1600 / 5 =
    // 320, more than the 255 that common file systems allow for a name.
    QCOMPARE(outcome([&] { s.moveValue(classKey(&keyDecl_LocationClass, QStringLiteral("Bo"), 1), classKey(&keyDecl_LocationClass, longName, 1)); }),
             QStringLiteral("FrontendException: Error writing object file location/region/") + toBase32(longName)
                 + QStringLiteral(" (\"") + longName + QStringLiteral("\"): File name too long"));
    QVERIFY(s.contains(classKey(&keyDecl_LocationClass, QStringLiteral("Bo"), 1)));
    QCOMPARE(readTree(root), (FileMap{{"location/region/ijxq", "name [en]:\n\tAnn\n"}}));

    // Letters: renumbered into a new directory, the old one goes.
    writeFiles(root, {{"letter/1/2/content", "x\n"}});
    // From here on the earlier reference is dead, since openStore deletes the store behind it. The
    // new load gives the region id 1, book 1 id 2 and its letter id 3, which explains the 2 in the
    // keys and the 3 in dirNumbers.
    DirFrontend &t = openStore();
    t.moveValue(letterKey(2, 2), letterKey(2, 3));
    const FileMap files = readTree(root);
    QCOMPARE(files.value(QStringLiteral("letter/1/3/content")), QByteArray("x\n"));
    QVERIFY(!files.contains(QStringLiteral("letter/1/2/content")));
    // A moved file alone would not be enough: a directory left behind would load as an empty
    // letter.
    QVERIFY(!QDir(root + QStringLiteral("/letter/1/2")).exists());
    QCOMPARE(t.dirNumbers.value(3), quint64(3));

    // A file another program removed is asked about before the rename
    // writes it anew: refused, nothing is written and the old key stays.
    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"}});
    DirFrontend &u = openStore();
    // Captured by reference, so changing it later turns the answer of the same callback from no to
    // yes.
    bool allow = false;
    QStringList asked;
    u.confirmOverwrite = [&](const QStringList &files) {
        asked << files;
        return allow;
    };
    QVERIFY(QFile::remove(root + QStringLiteral("/person/") + ann));
    const QByteArray ann2 = classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    const QByteArray bo = classKey(&keyDecl_PersonClass, QStringLiteral("Bo"));
    QCOMPARE(outcome([&] { u.moveValue(ann2, bo); }), QStringLiteral("FrontendException: Error writing object file person/")
                                                        + shownAnn + QStringLiteral(": removed from disk since it was read"));
    // One question, and it names the old path: the missing file is the one the store had read, not
    // the one it is about to write.
    QCOMPARE(asked, QStringList{QStringLiteral("person/") + shownAnn});
    QVERIFY2(u.contains(ann2) && !u.contains(bo), "a refused rename changed the store");
    QVERIFY2(readTree(root).keys().filter(QStringLiteral("person/")).isEmpty(), "a refused rename wrote a file");
    allow = true;
    // The same move succeeds once the user agrees, and the object is written from memory under its
    // new name, as there is no old file left to move.
    QCOMPARE(outcome([&] { u.moveValue(ann2, bo); }), QStringLiteral("ok"));
    QVERIFY2(readTree(root).contains(QStringLiteral("person/ijxq")), "an allowed rename did not write the file");
}

void tst_DirFrontend::failedRemovalIsReported()
{
    writeFiles(root, {{QStringLiteral("intro/") + ann, ""}});
    DirFrontend &s = openStore();
    // A directory where the file was cannot be removed as a file.
    QVERIFY(QFile::remove(root + QStringLiteral("/intro/") + ann));
    // The directory is not empty, so it cannot disappear by any simple removal either.
    QVERIFY(QDir(root).mkpath(QStringLiteral("intro/") + ann + QStringLiteral("/inside")));
    QCOMPARE(outcome([&] { s.removeValue(classKey(&keyDecl_IntroClass, QStringLiteral("Ann"))); }),
             QStringLiteral("FrontendException: Error removing object file intro/") + shownAnn + QStringLiteral(": Is a directory"));
    // If the key went while the file stayed, the store and the disk would disagree and the object
    // would be back after the next load.
    QVERIFY2(s.contains(classKey(&keyDecl_IntroClass, QStringLiteral("Ann"))), "the object stays when its file stays");

    // A file already gone is no error.
    writeFiles(root, {{QStringLiteral("phil-comment/ijxq"), ""}});
    DirFrontend &t = openStore();
    QFile::remove(root + QStringLiteral("/phil-comment/ijxq"));
    QCOMPARE(outcome([&] { t.removeValue(classKey(&keyDecl_PhilCommentClass, QStringLiteral("Bo"))); }), QStringLiteral("ok"));
}

void tst_DirFrontend::removeLetter()
{
    // The load gives the book id 1 and the letters ids 2 and 3. The picture is no file of a
    // letter's, and the load takes no notice of it.
    writeFiles(root, {{"letter/1/1/content", "x\n"}, {"letter/1/2/content", "y\n"}, {"letter/1/2/scan.jpg", "mine"}});
    DirFrontend &s = openStore();
    s.commit(letterKey(1, 2)); // writes all eight files of the second letter
    // What a save killed after loading leaves is the store's, no foreign file.
    writeFiles(root, {{"letter/1/1/.quodex-k1ll3d", "half"}});
    // Taken after the commit and the leftover file, so the comparison below covers both letters in
    // full, including the first one, which is clean and comes before the refused one.
    const FileMap before = readTree(root);
    const QString refusal = QStringLiteral("FrontendException: Error removing letter file letter/1/2: holds files that "
                                           "are not the letter's: letter/1/2/scan.jpg");

    // Another program's file would be hidden for good with the letter: the
    // removal is refused before anything goes, also of the letter that
    // comes before it in the same range, and so is a renumbering.
    QCOMPARE(outcome([&] { s.removePrefix(letterKey(1, 0).left(5)); }), refusal);
    // The single removal and the renumbering must give the same answer as the range, since each
    // would take the old directory away.
    QCOMPARE(outcome([&] { s.removeValue(letterKey(1, 2)); }), refusal);
    QCOMPARE(outcome([&] { s.moveValue(letterKey(1, 2), letterKey(1, 3)); }), refusal);
    QVERIFY2(s.contains(letterKey(1, 1)) && s.contains(letterKey(1, 2)) && !s.contains(letterKey(1, 3)),
             "a refused removal changed the store");
    QVERIFY2(readTree(root) == before, "a refused removal changed the directory");

    QVERIFY(QFile::remove(root + QStringLiteral("/letter/1/2/scan.jpg")));
    // The first five bytes of the key leave out the letter's number, so the prefix covers both
    // letters of the book. The leftover temporary file in the first letter does not stand in the
    // way and goes with the directory.
    s.removePrefix(letterKey(1, 0).left(5));
    QVERIFY2(!QDir(root + QStringLiteral("/letter/1/1")).exists(), "a removed letter's directory goes");
    QVERIFY2(!QDir(root + QStringLiteral("/letter/1/2")).exists(), "a removed letter's directory goes");
    QVERIFY2(QDir(root + QStringLiteral("/letter/1")).exists(), "the book directory stays");
    // Id 2 belonged to the first letter; an entry left here would tie a removed letter to a
    // directory number.
    QVERIFY(!s.dirNumbers.contains(2));
    QCOMPARE(readTree(root), FileMap{});
    DirFrontend &reloaded = openStore();
    // The book's own key lies outside the prefix and its directory is kept, so a reload still
    // finds the book, now without letters.
    QCOMPARE(describeStore(reloaded), QStringList{"text-book 1 = #1"});
}

void tst_DirFrontend::bookOfUnknownId()
{
    DirFrontend &s = openStore();
    // A book added but never committed is found by its key.
    s.typedValue<value_ObjectRef>(KeyEditor(&keyDecl_TextBook).bytes() + hex("00 00 00 09"), true)->id = 4;
    // Book number 9 has id 4, so the letter key starts with 4 while the path starts with letter/9.
    // No directory for the book exists yet, so the number has to come from the book's key.
    s.typedValue<value_ObjectRef>(letterKey(4, 1), true)->id = 5;
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 5), true);
    s.commit(letterKey(4, 1));
    QVERIFY(readTree(root).contains(QStringLiteral("letter/9/1/content")));

    // A book id no key names is refused instead of landing in book 0.
    s.typedValue<value_ObjectRef>(letterKey(6, 1), true)->id = 7;
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 7), true);
    // No book key holds id 6. Treating the missing number as 0 would write the letter into a book
    // that nobody created, so the save has to stop.
    QCOMPARE(outcome([&] { s.commit(letterKey(6, 1)); }), QStringLiteral("FrontendException: invalid book: no directory for book id"));
    QVERIFY(!QDir(root + QStringLiteral("/letter/0")).exists());
}

// Walks through incomplete values one after another in the same store. The refusals come before
// anything is written, which is why one check of the tree at the end covers them together.
void tst_DirFrontend::refusedWrites()
{
    DirFrontend &s = openStore();
    s.typedValue<value_ObjectRef>(KeyEditor(&keyDecl_TextBook).bytes() + hex("00 00 00 01"), true)->id = 1;
    s.typedValue<value_ObjectRef>(letterKey(1, 1), true)->id = 2;
    // The letter has a reference but no content value, and a letter cannot be saved without one.
    QCOMPARE(outcome([&] { s.commit(letterKey(1, 1)); }), QStringLiteral("FrontendException: invalid value type requested"));
    // Creates the key without setting an object id, so there is nothing to find the person's
    // properties by.
    s.value(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")), true);
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }),
             QStringLiteral("FrontendException: invalid object id"));
    s.typedValue<value_ObjectRef>(classKey(&keyDecl_PersonClass, QString()), true)->id = 3;
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QString())); }),
             QStringLiteral("FrontendException: Error opening object file"));
    // Language 0 means none, which a property may have but a translation may not. The content is
    // added as well, or the save would stop at the earlier complaint about the missing value.
    s.typedValue<value_TextMultiline>(letterIdKey(&keyDecl_TextTranslation, 2, 0), true);
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 2), true);
    QCOMPARE(outcome([&] { s.commit(letterKey(1, 1)); }),
             QStringLiteral("FrontendException: Invalid or missing language in translation"));
    QVERIFY2(readTree(root).isEmpty(), "nothing was written");
}

void tst_DirFrontend::symbolicLinksAreNotFollowed()
{
    // Beside the edition but inside the temporary directory, so it is removed with it and is still
    // out of the edition's reach.
    const QString outside = tempDir->path() + QStringLiteral("/outside");
    writeFiles(outside, {{QLatin1String(ann), "name [en]:\n\tAnn\n"}, {"content", "secret\n"}});
    // The directories must exist first, because creating a link does not create its parents.
    writeFiles(root, {{"letter/1/1/", ""}, {"intro/", ""}});
    QVERIFY(QFile::link(outside + QLatin1Char('/') + ann, root + QStringLiteral("/intro/") + ann));
    QVERIFY(QFile::link(outside + QStringLiteral("/content"), root + QStringLiteral("/letter/1/1/metadata")));

    // Built by hand and not through openStore, because the load has to run inside outcome for its
    // exception to be caught.
    store.reset(new DirFrontend(QDir(root)));
    // Two links are in place, but letters are met before intros, so the letter's link is reported.
    // Once it is gone, the second load gets as far as the intro.
    QCOMPARE(outcome([&] { store->load(); }),
             QStringLiteral("FrontendException: Error opening letter metadata file letter/1/1/metadata: is a symbolic link"));
    QVERIFY(QFile::remove(root + QStringLiteral("/letter/1/1/metadata")));
    store.reset(new DirFrontend(QDir(root)));
    QCOMPARE(outcome([&] { store->load(); }),
             QStringLiteral("FrontendException: Error opening intro file intro/") + shownAnn + QStringLiteral(": is a symbolic link"));
    QVERIFY(QFile::remove(root + QStringLiteral("/intro/") + ann));

    DirFrontend &s = openStore();
    // A category that became a link is never written through.
    QVERIFY(QFile::link(outside, root + QStringLiteral("/person")));
    s.typedValue<value_ObjectRef>(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")), true)->id = 9;
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }),
             QStringLiteral("FrontendException: Error entering category subdir person: is a symbolic link"));
    // The object can be removed from the store although its category is a link. The file of the
    // same name behind the link must survive, which the comparison of the outside tree confirms.
    QCOMPARE(outcome([&] { s.removeValue(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }), QStringLiteral("ok"));
    QCOMPARE(readTree(outside), (FileMap{{QLatin1String(ann), "name [en]:\n\tAnn\n"}, {"content", "secret\n"}}));
}

void tst_DirFrontend::filesChangedOnDisk_data()
{
    QTest::addColumn<QString>("file");       // what another program changes after the load
    QTest::addColumn<QByteArray>("theirs");  // its new bytes; empty: it removes the file
    QTest::addColumn<QString>("answer");     // "none" (no one to ask), "cancel", "overwrite"
    QTest::addColumn<QString>("error");      // empty: the save succeeds
    QTest::addColumn<bool>("saveAll");       // saved by saving all, not by a commit

    const QString person = QStringLiteral("person/") + ann;
    const QString refused = QStringLiteral("FrontendException: Error writing object file person/") + shownAnn
        + QStringLiteral(": changed on disk since it was read");
    QTest::newRow("nobody to ask") << person << QByteArray("name [en]:\n\tAnna\n") << "none" << refused << false;
    QTest::newRow("cancel") << person << QByteArray("name [en]:\n\tAnna\n") << "cancel" << refused << false;
    // AnX is as long as Ann, so the size of the file gives nothing away and the change has to be
    // found by other means.
    QTest::newRow("same size") << person << QByteArray("name [en]:\n\tAnX\n") << "cancel" << refused << false;
    QTest::newRow("overwrite") << person << QByteArray("name [en]:\n\tAnna\n") << "overwrite" << QString() << false;
    const QString removed = QStringLiteral("FrontendException: Error writing object file person/") + shownAnn
        + QStringLiteral(": removed from disk since it was read");
    QTest::newRow("removed, nobody to ask") << person << QByteArray() << "none" << removed << false;
    QTest::newRow("removed, cancel") << person << QByteArray() << "cancel" << removed << false;
    QTest::newRow("removed, overwrite") << person << QByteArray() << "overwrite" << QString() << false;
    QTest::newRow("letter file removed, cancel")
        << "letter/1/1/content" << QByteArray() << "cancel"
        << "FrontendException: Error writing letter content file letter/1/1/content: removed from disk since it was read" << false;
    QTest::newRow("letter file, cancel")
        << "letter/1/1/metadata" << QByteArray("date:\n\t1800\n") << "cancel"
        << "FrontendException: Error writing letter metadata file letter/1/1/metadata: changed on disk since it was read" << false;
    QTest::newRow("letter file, overwrite") << "letter/1/1/metadata" << QByteArray("date:\n\t1800\n") << "overwrite" << QString() << false;
    // Missing when the store is loaded; the test's own first commit then writes it empty, so the
    // other program changes a file that the store has come to know by writing it.
    QTest::newRow("letter file that was missing") << "letter/1/1/person-ref" << QByteArray("@p1w1:\n") << "cancel"
        << "FrontendException: Error writing letter comment file letter/1/1/person-ref: changed on disk since it was read" << false;
    // Saving all asks once over every file it finds changed, as a commit does.
    QTest::newRow("cancel, save all") << person << QByteArray("name [en]:\n\tAnna\n") << "cancel" << refused << true;
    QTest::newRow("overwrite, save all") << person << QByteArray("name [en]:\n\tAnna\n") << "overwrite" << QString() << true;
    QTest::newRow("removed, overwrite, save all") << person << QByteArray() << "overwrite" << QString() << true;
    QTest::newRow("letter file, cancel, save all")
        << "letter/1/1/metadata" << QByteArray("date:\n\t1800\n") << "cancel"
        << "FrontendException: Error writing letter metadata file letter/1/1/metadata: changed on disk since it was read"
        << true;
}

// Another program's change to a file (a second editor, a sync client, a
// version control pull) is never overwritten without the user's word.
void tst_DirFrontend::filesChangedOnDisk()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, theirs);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    QFETCH(bool, saveAll);
    const QByteArray original = "name [en]:\n\tAnn\n";
    // The load gives the person id 1, the book id 2 and the letter id 3, so the letter's key below
    // starts with 2.
    writeFiles(root, {{QStringLiteral("person/") + ann, original}, {"letter/1/1/content", "a b\n"},
                      {"letter/1/1/metadata", ""}});
    DirFrontend &s = openStore();
    const bool letter = file.startsWith(QStringLiteral("letter"));
    const QByteArray key = letter ? letterKey(2, 1) : classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    s.commit(key); // a save of this store's own is no change on disk
    QStringList asked;
    // With none the callback stays unset, and a changed file then has to lead to a refusal, not to
    // a silent overwrite.
    if (answer != QLatin1String("none")) {
        s.confirmOverwrite = [&](const QStringList &files) {
            asked << files;
            return answer == QLatin1String("overwrite");
        };
    }
    // The second save in a row runs with the callback in place. If the store did not record what
    // it had just written, its own files would look foreign here.
    s.commit(key);
    QVERIFY2(asked.isEmpty(), "a file this store wrote itself counted as changed");

    const QString path = root + QLatin1Char('/') + file;
    if (theirs.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else {
        // Their write lands within the same second and, for "same size",
        // with as many bytes: the stamp must still tell it apart.
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        QVERIFY(other.write(theirs) == theirs.size());
    }
    // Nothing is edited in this test, so what the store writes is what it loaded; for a letter,
    // the content file is the one checked for it.
    const QByteArray mine = letter ? QByteArray("a b\n") : original;
    QCOMPARE(outcome([&] {
                 if (!saveAll)
                     return s.commit(key);
                 s.suspendSync();
                 s.resumeSync();
             }),
             error.isEmpty() ? QStringLiteral("ok") : error);
    // Read after the save, so the checks below can look at the named file, at leftovers and at the
    // letter's other files in one snapshot.
    const FileMap files = readTree(root);
    // The question names the person's file with the name it stands for.
    if (answer == QLatin1String("cancel"))
        QCOMPARE(asked, QStringList{letter ? file : QStringLiteral("person/") + shownAnn});
    if (!error.isEmpty()) {
        QCOMPARE(files.value(file), theirs);
        // The two sides differ exactly when the file's presence matches what the other program
        // did: there if it wrote bytes, gone if it removed it.
        QVERIFY2(files.contains(file) != theirs.isEmpty(), "a refused save wrote a removed file again");
        QVERIFY2(files.keys().filter(QStringLiteral(".quodex-")).isEmpty(), "a refused save left files behind");
    } else if (!theirs.isEmpty()) {
        QVERIFY2(files.value(file) != theirs, "the edit was not written");
    } else {
        QVERIFY2(files.contains(file), "a removed file was not written again");
    }
    // The letter's content is untouched by the other program in these rows, so it must hold the
    // store's text whether the save went through or not. A person's file holds the store's text
    // after a save and the other program's after a refusal. The row that removes the content
    // itself is left out.
    if (file != QLatin1String("letter/1/1/content"))
        QCOMPARE(files.value(letter ? QStringLiteral("letter/1/1/content") : file), error.isEmpty() || letter ? mine : theirs);
    // Once written, the file is this store's again: no second question.
    asked.clear();
    // A save the user allowed must also renew what the store knows of the file, or each later save
    // would ask again.
    if (error.isEmpty()) {
        QCOMPARE(outcome([&] { s.commit(key); }), QStringLiteral("ok"));
        QVERIFY(asked.isEmpty());
    }
}

void tst_DirFrontend::removedLetterDirectory_data()
{
    QTest::addColumn<QString>("answer"); // "none" (no one to ask), "cancel", "overwrite"
    QTest::newRow("nobody to ask") << "none";
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("overwrite") << "overwrite";
    // Neither none nor overwrite, so the callback is set and answers no; the value also selects
    // saving everything below.
    QTest::newRow("save all, cancel") << "save all";
}

// A pull that deletes a letter while it is open: its next save asks before
// the letter comes back, and a refusal leaves not even its directory.
void tst_DirFrontend::removedLetterDirectory()
{
    QFETCH(QString, answer);
    writeFiles(root, {{"letter/1/1/content", "a b\n"}, {"letter/1/1/metadata", ""}, {"letter/1/2/content", "c\n"}});
    DirFrontend &s = openStore();
    QStringList asked;
    if (answer != QLatin1String("none")) {
        s.confirmOverwrite = [&](const QStringList &files) {
            asked << files;
            return answer == QLatin1String("overwrite");
        };
    }
    // Done after the load, so the store still holds the letter in memory and knows which of its
    // files it read.
    QVERIFY(QDir(root + QStringLiteral("/letter/1/1")).removeRecursively());
    const QString result = outcome([&] {
        if (answer != QLatin1String("save all")) {
            s.commit(letterKey(1, 1));
            return;
        }
        s.suspendSync();
        s.resumeSync();
    });
    // The question lists the two files that were there at the load. The letter's six other files
    // never existed, so they are not reported as removed.
    if (answer != QLatin1String("none"))
        QCOMPARE(asked, (QStringList{"letter/1/1/content", "letter/1/1/metadata"}));
    const FileMap files = readTree(root);
    if (answer == QLatin1String("overwrite")) {
        QCOMPARE(result, QStringLiteral("ok"));
        QCOMPARE(files.value(QStringLiteral("letter/1/1/content")), QByteArray("a b\n"));
        // Once allowed, the letter comes back with its full set of eight files, not merely the two
        // that were deleted.
        QCOMPARE(files.keys().filter(QStringLiteral("letter/1/1/")).size(), 8);
        return;
    }
    QCOMPARE(result, QStringLiteral("FrontendException: Error writing letter content file letter/1/1/content: "
                                    "removed from disk since it was read"));
    QVERIFY2(!QFileInfo::exists(root + QStringLiteral("/letter/1/1")), "a refused save made the letter's directory");
    // The other letter still has just its one file. In the row that saves everything, this shows
    // that the refusal for one letter kept the other from being written too.
    QCOMPARE(files, (FileMap{{"letter/1/2/content", "c\n"}}));
}

void tst_DirFrontend::addOntoAFileAnotherProgramCreated_data()
{
    QTest::addColumn<QString>("file");      // what another program creates after the load
    // The key lives in the table because it carries the type as well: letterKey(1, 3) is letter 3
    // in the book with id 1, the one book the test loads.
    QTest::addColumn<QByteArray>("key");    // what the store adds there
    QTest::addColumn<bool>("saveAll");      // added while write-through is suspended
    QTest::addColumn<QString>("error");

    const QString person = QStringLiteral("person/") + ann;
    const QString refused = QStringLiteral("FrontendException: Error writing object file person/") + shownAnn
        + QStringLiteral(": exists on disk already");
    const QByteArray annKey = classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    QTest::newRow("person") << person << annKey << false << refused;
    QTest::newRow("person, save all") << person << annKey << true << refused;
    QTest::newRow("location of a type")
        << QStringLiteral("location/region/") + ann << classKey(&keyDecl_LocationClass, QStringLiteral("Ann"), 1)
        << false << QStringLiteral("FrontendException: Error writing object file location/region/") + shownAnn
               + QStringLiteral(": exists on disk already");
    const QString letterRefused =
        QStringLiteral("FrontendException: Error creating letter subdir letter/1/3: exists on disk already");
    QTest::newRow("letter") << "letter/1/3/content" << letterKey(1, 3) << false << letterRefused;
    QTest::newRow("letter, save all") << "letter/1/3/content" << letterKey(1, 3) << true << letterRefused;
    // Even a directory without files counts as taken, since an empty directory is a letter to
    // anyone who loads the edition.
    QTest::newRow("empty letter directory") << "letter/1/3/" << letterKey(1, 3) << false << letterRefused;
}

// A colleague's record that appeared under the name of an object the user
// adds is never replaced, not even with the user's word: the add is refused
// as a name that exists.
void tst_DirFrontend::addOntoAFileAnotherProgramCreated()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, key);
    QFETCH(bool, saveAll);
    QFETCH(QString, error);
    writeFiles(root, {{"letter/1/1/content", "a\n"}});
    DirFrontend &s = openStore();
    bool asked = false;
    // Notes that it was asked and agrees. If the store did ask, the add would go through and the
    // other program's file would be lost, so both checks below would notice.
    s.confirmOverwrite = [&](const QStringList &) { return asked = true; };
    // Written after the load, so the store does not know of the file when it adds its own object.
    writeFiles(root, {{file, file.endsWith(QLatin1Char('/')) ? QByteArray() : QByteArray("name [en]:\n\tTheirs\n")}});
    const FileMap before = readTree(root);

    const QString result = outcome([&] {
        if (saveAll)
            s.suspendSync();
        const quint64 id = s.acquireId(&declType_ObjectId);
        s.typedValue<value_ObjectRef>(key, true)->id = quint32(id);
        // A letter needs a content value to be saved at all; without it the commit would fail for
        // that reason and not because of the existing directory.
        if (file.startsWith(QStringLiteral("letter")))
            s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, id), true)->text = QStringList{"mine"};
        if (saveAll)
            s.resumeSync();
        else
            s.commit(key);
    });
    QCOMPARE(result, error);
    QVERIFY2(!asked, "the user was offered to overwrite another program's file");
    QVERIFY2(readTree(root) == before, "a refused add changed the data directory");
}

void tst_DirFrontend::changeJustBeforeTheRename_data()
{
    QTest::addColumn<QString>("save");      // "person", "letter", "save all"
    QTest::addColumn<QString>("file");      // what another program changes once the files are staged
    QTest::addColumn<QString>("writeError");

    QTest::newRow("person") << "person" << QStringLiteral("person/") + ann << "Error writing object file";
    QTest::newRow("letter") << "letter" << "letter/1/1/metadata" << "Error writing letter metadata file";
    QTest::newRow("save all") << "save all" << "letter/1/1/metadata" << "Error writing letter metadata file";
}

// The staged files are synced before they replace their targets, which
// takes long enough for another program to write one of them: the save is
// refused and renames nothing (no question while a letter's commit record
// is on disk); saving again asks as for any change.
void tst_DirFrontend::changeJustBeforeTheRename()
{
    QFETCH(QString, save);
    QFETCH(QString, file);
    QFETCH(QString, writeError);
    // The person is loaded with id 1, the book with 2 and the letter with 3, which the keys below
    // rely on.
    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"}, {"letter/1/1/content", "a b\n"},
                      {"letter/1/1/metadata", ""}});
    DirFrontend &s = openStore();
    const FileMap before = readTree(root);
    // Person and letter are both edited whichever row runs. Saving everything therefore has two
    // changed objects at stake, and the refusal over the letter must hold the person's file back
    // as well.
    s.typedValue<value_TextLine>(objectKey(&keyDecl_PersonObject, 1, 2, 1), false)->text = QStringLiteral("Anna");
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 3), false)->text = QStringList{"new"};
    QStringList asked;
    // Answers yes on purpose, so a refusal in the first save cannot come from the user but must
    // come from the store itself.
    s.confirmOverwrite = [&](const QStringList &files) {
        asked << files;
        return true;
    };
    const QByteArray theirs = "date [en]:\n\t1800\n";
    int staged = 0;
    // Runs when the new files are prepared but have not replaced the old ones, the last moment at
    // which another program's write can still be noticed. The counter shows that this point is
    // reached once in a save, also when everything is saved.
    s.afterStaging = [&] {
        ++staged;
        rewriteInPlace(root + QLatin1Char('/') + file, theirs);
    };
    const auto saveNow = [&] {
        return outcome([&] {
            if (save == QLatin1String("person")) {
                s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann")));
            } else if (save == QLatin1String("letter")) {
                s.commit(letterKey(2, 1));
            } else {
                s.suspendSync();
                s.resumeSync();
            }
        });
    };
    // Messages name the person's file with the name it stands for.
    const QString shown = save == QLatin1String("person") ? QStringLiteral("person/") + shownAnn : file;
    QCOMPARE(saveNow(), QStringLiteral("FrontendException: ") + writeError + QLatin1Char(' ') + shown
                            + QStringLiteral(": changed on disk since it was read"));
    QCOMPARE(staged, 1);
    QVERIFY2(asked.isEmpty(), "asked while the staged files waited for their renames");
    // The old tree with the other program's bytes in one place: neither the edits nor any staged
    // file may show up beside them.
    FileMap expected = before;
    expected.insert(file, theirs);
    const FileMap files = readTree(root);
    QVERIFY2(files == expected, qPrintable(QStringLiteral("a refused save changed files: ") + files.keys().join(QLatin1Char(','))));

    // Cleared, or the second save would be interrupted in the same way as the first.
    s.afterStaging = nullptr;
    QCOMPARE(saveNow(), QStringLiteral("ok"));
    // The edits were still in memory after the refusal, and the second save asked once, naming the
    // one file that had changed.
    QCOMPARE(asked, QStringList{shown});
    QVERIFY2(readTree(root).value(file) != theirs, "the user's edit was not written once allowed");
}

void tst_DirFrontend::rewriteKeepingTheTimesIsSeen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("old modification time put back on a file read") << "touch -r after load";
    QTest::newRow("old modification time put back on a file written") << "touch -r after save";
    QTest::newRow("rewrite within the tick of the store's own write") << "same tick";
}

// Another program's rewrite with as many bytes is seen even where the times
// do not tell: the modification time put back, or both times within one
// tick of the store's own write, which a coarse clock gives.
void tst_DirFrontend::rewriteKeepingTheTimesIsSeen()
{
    QFETCH(QString, how);
    writeFiles(root, {{"letter/1/1/content", "a b\n"}});
    DirFrontend &s = openStore();
    const QString content = root + QStringLiteral("/letter/1/1/content");
    // Four bytes, as many as the original, so the size does not give the rewrite away.
    const QByteArray theirs = "a X\n";
    if (how == QLatin1String("same tick")) {
        // Lands right after the store's rename, before it looks at the file.
        s.afterLetterRename = [&](int renamed) {
            if (renamed == 1)
                rewriteInPlace(content, theirs);
        };
    }
    // The row for a file just loaded skips this save, so the comparison later rests on what the
    // load recorded and not on what a save recorded.
    if (how != QLatin1String("touch -r after load"))
        QCOMPARE(outcome([&] { s.commit(letterKey(1, 1)); }), QStringLiteral("ok"));
    // Must be gone before the next commit, which would otherwise run the rewrite again if it got
    // that far.
    s.afterLetterRename = nullptr;
    if (how != QLatin1String("same tick")) {
        // The old time is read before the rewrite and put back after it, which leaves the
        // modification time and the size as the store last saw them.
        const timespec before = modificationTime(content);
        rewriteInPlace(content, theirs);
        setModificationTime(content, before);
    }
    const QString refused = QStringLiteral("FrontendException: Error writing letter content file letter/1/1/content: "
                                           "changed on disk since it was read");
    // No callback is set yet, so noticing the change leads straight to the refusal.
    QCOMPARE(outcome([&] { s.commit(letterKey(1, 1)); }), refused);
    QCOMPARE(readTree(root).value(QStringLiteral("letter/1/1/content")), theirs);
    // Once seen, the change is asked about like any other.
    QStringList asked;
    s.confirmOverwrite = [&](const QStringList &files) {
        asked << files;
        return false;
    };
    // The refused save before must not have taken the other program's bytes as known, or this one
    // would overwrite them without a question.
    QCOMPARE(outcome([&] { s.commit(letterKey(1, 1)); }), refused);
    QCOMPARE(asked, QStringList{"letter/1/1/content"});
    QCOMPARE(readTree(root).value(QStringLiteral("letter/1/1/content")), theirs);
}

// A renamed object is known by its new name only; a removed one is known no
// more: a file under its name is a stranger's, and a new object there is new.
void tst_DirFrontend::knownPathsFollowRenamesAndRemovals()
{
    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"}});
    DirFrontend &s = openStore();
    QStringList asked;
    s.confirmOverwrite = [&](const QStringList &files) {
        asked << files;
        return false;
    };
    const QByteArray annKey = classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    const QByteArray boKey = classKey(&keyDecl_PersonClass, QStringLiteral("Bo"));
    s.moveValue(annKey, boKey);
    // The rename has to carry the record of the file over to the new path. Without it the store
    // would meet its own file as one it does not know.
    QCOMPARE(outcome([&] { s.commit(boKey); }), QStringLiteral("ok"));
    QVERIFY2(asked.isEmpty(), "a file the store renamed counted as changed");

    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tTheirs\n"}});
    s.typedValue<value_ObjectRef>(annKey, true)->id = quint32(s.acquireId(&declType_ObjectId));
    // The message says that the file exists, not that it changed. That is the sign that the old
    // name was dropped at the rename and is treated as new.
    QCOMPARE(outcome([&] { s.commit(annKey); }),
             QStringLiteral("FrontendException: Error writing object file person/") + shownAnn
                 + QStringLiteral(": exists on disk already"));
    // Drops the key without touching the other program's file, so the rest of the test deals with
    // Bo alone.
    s.forgetValue(annKey);

    s.removeValue(boKey);
    // Same name but a new id. If the store still remembered the removed file, its absence would
    // now be taken for a removal by another program.
    s.typedValue<value_ObjectRef>(boKey, true)->id = quint32(s.acquireId(&declType_ObjectId));
    QCOMPARE(outcome([&] { s.commit(boKey); }), QStringLiteral("ok"));
    QVERIFY2(asked.isEmpty(), "a new object counted as removed");
    // The save above made the new file known, so this time its disappearance does count and is
    // asked about.
    QVERIFY(QFile::remove(root + QStringLiteral("/person/ijxq")));
    QCOMPARE(outcome([&] { s.commit(boKey); }),
             QStringLiteral("FrontendException: Error writing object file person/ijxq (\"Bo\"): removed from disk since it was read"));
    QCOMPARE(asked, QStringList{"person/ijxq (\"Bo\")"});
}

void tst_DirFrontend::sameBytesUnderNewTimesAreNoChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("touched") << "touch";
    QTest::newRow("renamed away and back") << "rename";
}

// Only bytes count as a change: a file touched, or set aside and put back,
// still holds what the store wrote, and nothing is lost by writing it.
void tst_DirFrontend::sameBytesUnderNewTimesAreNoChange()
{
    QFETCH(QString, how);
    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"}});
    DirFrontend &s = openStore();
    const QString path = root + QStringLiteral("/person/") + ann;
    if (how == QLatin1String("touch")) {
        // A null pointer in place of the times sets both access and modification time to now,
        // without touching the bytes.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0);
    } else {
        // Moving the file away and back keeps its bytes and its modification time, but on common
        // file systems it does renew the status-change time.
        QVERIFY(QFile::rename(path, path + QStringLiteral(".aside")));
        QVERIFY(QFile::rename(path + QStringLiteral(".aside"), path));
    }
    // No callback is set, so if the new times alone counted as a change, the save would be
    // refused. The plain ok therefore shows that the bytes were decisive.
    QCOMPARE(outcome([&] { s.commit(classKey(&keyDecl_PersonClass, QStringLiteral("Ann"))); }), QStringLiteral("ok"));
}

// A value taken back leaves what is on disk under its name alone: there,
// another program's file stands where the store failed to write.
void tst_DirFrontend::forgetValueLeavesFiles()
{
    DirFrontend &s = openStore();
    // Appears after the store has loaded the empty root, so the store takes the name for free
    // until it tries to write.
    writeFiles(root, {{QStringLiteral("person/") + ann, "name [en]:\n\tTheirs\n"}});
    const QByteArray key = classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    s.typedValue<value_ObjectRef>(key, true)->id = quint32(s.acquireId(&declType_ObjectId));
    QCOMPARE(outcome([&] { s.commit(key); }), QStringLiteral("FrontendException: Error writing object file person/")
                                                  + shownAnn + QStringLiteral(": exists on disk already"));
    // Takes back the add after its failed save. Unlike removeValue it has no business on disk, so
    // the key goes and the file stays.
    s.forgetValue(key);
    QVERIFY(!s.contains(key));
    QCOMPARE(readTree(root), (FileMap{{QStringLiteral("person/") + ann, "name [en]:\n\tTheirs\n"}}));
}

// In an edition of tens of thousands of files, a failure says where.
void tst_DirFrontend::failuresNameTheirFolder()
{
    DirFrontend &s = openStore();
    const QByteArray person = classKey(&keyDecl_PersonClass, QStringLiteral("Ann"));
    // The store is filled by hand, with ids 1 to 3, because the test needs one object and one
    // letter that have never been saved.
    s.typedValue<value_ObjectRef>(person, true)->id = 1;
    s.typedValue<value_ObjectRef>(KeyEditor(&keyDecl_TextBook).bytes() + hex("00 00 00 01"), true)->id = 2;
    s.typedValue<value_ObjectRef>(letterKey(2, 1), true)->id = 3;
    s.typedValue<value_TextAnnotated>(letterIdKey(&keyDecl_TextContent, 3), true);
    // The data directory was moved away while open.
    QVERIFY(QDir(root).removeRecursively());
    // The category cannot be created because its parent, the root, is gone; the store reports this
    // instead of making the root again.
    QCOMPARE(outcome([&] { s.commit(person); }),
             QStringLiteral("FrontendException: Error creating category subdir person: No such file or directory"));
    // The message names letter, the outermost directory that could not be made, and not the book
    // or the letter below it.
    QCOMPARE(outcome([&] { s.commit(letterKey(2, 1)); }),
             QStringLiteral("FrontendException: Error creating letter subdir letter: No such file or directory"));
}

// Files read and parsed on several threads reach the store in the order of
// reading them one by one: the same keys, values and ids.
void tst_DirFrontend::parallelLoadGivesTheSequentialStore()
{
    // Fifty letters at seven to a book leave one over, so the books are not all equally full when
    // the workers share out the files.
    const QString failure = generatedEdition(root, 600, 50, 7);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const QString &edition : {root, QStringLiteral(QUODEX_EXAMPLES_DIR "/sample-edition")}) {
        DirFrontend sequential{QDir(edition)};
        const QStringList oneByOne = loadDescribed(sequential, 0);
        // The sequential result is the yardstick, so it must itself be a success and have enough
        // lines to mean something before anything is measured against it.
        QCOMPARE(oneByOne.first(), QStringLiteral("ok"));
        QVERIFY(oneByOne.size() > 100);
        // One worker tests the hand-over between threads without any rivalry; three and seven let
        // files finish in a different order from the one they were started in.
        for (int workers : {1, 3, 7}) {
            DirFrontend parallel{QDir(edition)};
            const QStringList loaded = loadDescribed(parallel, workers);
            QVERIFY2(loaded == oneByOne, qPrintable(QStringLiteral("%1 workers on %2").arg(workers).arg(edition)));
            // Compared separately, since the map from letter ids to directory numbers is a member
            // beside the keys and values.
            QCOMPARE(parallel.dirNumbers, sequential.dirNumbers);
        }
    }
}

// A file refused early in a large edition stops the load while the workers
// are a whole window ahead, waiting for room: they must be set free.
void tst_DirFrontend::failedLoadOfALargeEditionReturns()
{
    const QString failure = generatedEdition(root, 2000, 20, 10);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // "A", named first among the persons, which come first.
    writeFiles(root, {{"person/ie", "not a section\n"}});
    DirFrontend sequential{QDir(root)};
    const QStringList oneByOne = loadDescribed(sequential, 0);
    // In base32 the eight bits of A, 01000001, are split into 01000 and 00100 and give i and e.
    // The check makes sure that this file, and not some other fault in the generated edition,
    // stops the load.
    QVERIFY2(oneByOne.size() == 1 && oneByOne.first().contains(QStringLiteral("person/ie")), qPrintable(oneByOne.first()));
    DirFrontend parallel{QDir(root)};
    QStringList loaded;
    // Runs under a limit of 120, so workers that were never released show up as a failed test and
    // not as a run that hangs.
    finishesOrFails(120, "a failed load with 3 workers", [&] { loaded = loadDescribed(parallel, 3); });
    QCOMPARE(loaded, oneByOne);
}

void tst_DirFrontend::failuresOfAnyKindMeetTheirTurn_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<QString>("failingFile"); // reading it throws
    QTest::addColumn<QString>("thrown");      // "memory", "standard", "unknown" or "library"
    QTest::addColumn<QString>("error");

    // Shared by the rows: persons, then the location, then the letters is the order in which the
    // load takes them, so each failing file has a known place in the sequence.
    const FileMap edition = {{QStringLiteral("person/") + ann, "name [en]:\n\tAnn\n"},
                             {"person/ijxq", "name [en]:\n\tBo\n"},
                             {"location/place/jnqws", "name [en]:\n\tKai\n"},
                             {"letter/1/1/content", "a\n"},
                             {"letter/1/1/metadata", "date:\n\t1800\n"},
                             {"letter/1/2/content", "b\n"}};
    // The standard message for lack of memory would not say where it happened, so the expected
    // text adds the file and the readable name.
    QTest::newRow("out of memory") << edition << "person/ijxq" << "memory"
                                   << "Error reading person/ijxq (\"Bo\"): out of memory";
    QTest::newRow("standard exception") << edition << "letter/1/1/metadata" << "standard"
                                        << "Error reading letter/1/1/metadata: broken";
    QTest::newRow("anything else") << edition << "letter/1/2/content" << "unknown"
                                   << "Error reading letter/1/2/content: unknown failure";
    // An exception of the library's own type keeps its message as it is, with no path put in
    // front.
    QTest::newRow("the library's own") << edition << "location/place/jnqws" << "library" << "Disk on fire";
    // Plan order decides which failure is met: the first file's in it.
    FileMap badLater = edition;
    // Replacing the file by a directory of the same name gives a second failure that needs no
    // thrown exception: opening it is refused.
    badLater.remove(QStringLiteral("letter/1/2/content"));
    badLater.insert(QStringLiteral("letter/1/2/content/"), QByteArray());
    // The location comes before the letters, so its failure is the one reported, even if a worker
    // runs into the bad letter first.
    QTest::newRow("a bad file after it") << badLater << "location/place/jnqws" << "memory"
                                         << "Error reading location/place/jnqws (\"Kai\"): out of memory";
    FileMap badBefore = edition;
    badBefore.remove(QStringLiteral("letter/1/1/content"));
    badBefore.insert(QStringLiteral("letter/1/1/content/"), QByteArray());
    // The mirror case: the bad content of letter 1 comes before letter 2, so the exception thrown
    // for letter 2 is not the one that is seen.
    QTest::newRow("a bad file before it") << badBefore << "letter/1/2/content" << "memory"
                                          << "Error opening letter content file letter/1/1/content: not a regular file";
}

// A failure that is none of the library's exceptions, on whichever thread
// reads the file, is reported in its turn as a failure to read that file,
// instead of ending the program.
void tst_DirFrontend::failuresOfAnyKindMeetTheirTurn()
{
    QFETCH(FileMap, files);
    QFETCH(QString, failingFile);
    QFETCH(QString, thrown);
    QFETCH(QString, error);
    writeFiles(root, files);
    // The observer is global to RegularFile and holds references to this function's variables. The
    // guard removes it on every way out, including the early return of a failed check, so that no
    // later test calls into variables that are gone.
    const auto clear = qScopeGuard([] { RegularFile::observeReads(nullptr); });
    // May be called from a worker thread, so it does nothing but read its captured values.
    // Matching on the slash and the relative path makes the full path fit whatever the temporary
    // directory is called.
    RegularFile::observeReads([&](const QString &path) {
        if (!path.endsWith(QLatin1Char('/') + failingFile))
            return;
        if (thrown == QLatin1String("memory"))
            throw std::bad_alloc();
        if (thrown == QLatin1String("standard"))
            throw std::runtime_error("broken");
        if (thrown == QLatin1String("library"))
            throw FrontendException(QStringLiteral("Disk on fire"));
        // An int is not derived from std::exception, so it passes by handlers for that type and
        // can be caught only by one that takes anything.
        throw 42;
    });
    // With 0 the exception rises on the loading thread itself, with 1 and 3 on a worker, from
    // where it has to be carried over. The message must be the same in each case.
    for (int workers : {0, 1, 3}) {
        DirFrontend s{QDir(root)};
        QStringList loaded;
        finishesOrFails(120, "the load", [&] { loaded = loadDescribed(s, workers); });
        // Exactly one line is expected: no ok, no entries, and none of the other failures that
        // workers may have met further on.
        QVERIFY2(loaded == QStringList{error},
                 qPrintable(QStringLiteral("%1 workers: %2").arg(workers).arg(loaded.join(QLatin1Char('\n')))));
    }
}

// Supplies the main function that runs the tests. The generated moc source has to be included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_DirFrontend)
#include "tst_dirfrontend.moc"
