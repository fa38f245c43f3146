// Times the road of one edit in a large edition against plain Qt and plain
// file writes, in the same run: the seeded synthetic edition (20,000 objects
// by default) is loaded and its tree built as the central widget does, then
//   - opening a person's form (25 rows, shown in a tab) against a bare
//     QWidget with as many QLineEdits and QPlainTextEdits, shown alike;
//   - opening another person's form whose multi-line row holds one line of
//     1 MiB without a blank, against the same bare QWidget and against that
//     widget with the line in its QPlainTextEdit, set to wrap anywhere (what
//     Qt itself needs to lay such a line out);
//   - 100 keystrokes into the form's line editor, each stored at once,
//     against 100 keystrokes into a bare QLineEdit;
//   - one commit of the person, which rewrites its file durably, against
//     writing the same bytes beside the file, syncing and renaming it with
//     as many syncs as the commit made (and, for scale, a plain unsynced
//     write).
// Goal: each within 2x of its baseline (for the 1 MiB line: of the bare
// widget holding it).
//
// Usage: bench_forms [--objects N] [--letters N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchreport.h"

#include "base32.h"
#include "benchedition.h"
#include "benchtree.h"
#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "edition/savestateindicator.h"
#include "editiongenerator.h"
#include "editors/lineedit.h"
#include "filesync.h"
#include "keys_v1_0.h"
#include "forms/editform.h"
#include "forms/propertyrows.h"
#include "spec_v1_0.h"
#include "tree/personitem.h"
#include "tree/personrootitem.h"
#include "values_v1_0.h"

#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const int rounds = 3;
const int opens = 40;
const int keystrokes = 100;
const int commits = 20;
const int personLines = 23;
const int personTexts = 1;
const int longLineLength = 1 << 20;

// What the central widget sets up around the forms: the tree, the tabs
// and the save-state indicator.
struct Workbench
{
    SaveStateIndicator indicator{nullptr};
    bench::ObjectTree built;
    QTabWidget &tabs = built.tabs;
    EditorContext &context = built.context;

    explicit Workbench(spec::v1_0::DirFrontend *store) : built(store)
    {
        context.saveStateIndicator = &indicator;
        tabs.resize(1000, 700);
        tabs.show();
    }

    // Shows `page` as the current tab and lets it lay itself out.
    void show(QWidget *page)
    {
        tabs.setCurrentIndex(tabs.addTab(page, QStringLiteral("page")));
        QApplication::processEvents();
    }
};

QString longLine()
{
    const QString word = QString::fromUtf8("Rühlbach");
    return word.repeated(longLineLength / word.size() + 1).left(longLineLength);
}

// A widget with as many plain editors as a person's form; `text` goes into
// its multi-line editors, which wrap anywhere.
QWidget *bareForm(QTabWidget *parent, const QString &text = QStringLiteral("a stored\nmulti-line value"))
{
    auto *form = new QWidget(parent);
    auto *layout = new QVBoxLayout(form);
    for (int line = 0; line < personLines; ++line)
        layout->addWidget(new QLineEdit(QStringLiteral("a stored value"), form));
    for (int multiline = 0; multiline < personTexts; ++multiline) {
        auto *editor = new QPlainTextEdit(form);
        editor->setWordWrapMode(QTextOption::WrapAnywhere);
        editor->setPlainText(text);
        layout->addWidget(editor);
    }
    return form;
}

// Puts longLine() into the first multi-line property of `person` in English.
void putLongLine(SyncFrontend *store, const PersonItem *person)
{
    const KeyEditor objectKey(store->metaSpec,
                              spec::v1_0::propertyKey(&spec::v1_0::keyDecl_PersonObject, person->id, 0,
                                                      spec::v1_0::languageKeyValue(curspec::LanguageId_en)));
    for (const PropertyRow &row : propertyRows(objectKey)) {
        if (row.kind != PropertyRow::Kind::Multiline)
            continue;
        store->typedValue<spec::v1_0::anon_value::value_TextMultiline>(row.key, true)->text =
            QStringList(longLine());
        return;
    }
}

void type(QWidget *editor, int count)
{
    for (int key = 0; key < count; ++key) {
        const QString text(QChar(u'a' + key % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + key % 26, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + key % 26, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
    }
}

QLineEdit *titleEditor(QWidget *form)
{
    auto *rows = form->findChild<QFormLayout *>();
    return qobject_cast<QLineEdit *>(rows->itemAt(5, QFormLayout::FieldRole)->layout()->itemAt(0)->widget());
}

// Writes `bytes` beside `path`, syncs, renames it over `path` and syncs the
// directory: `syncs` syncs in all, the rest as further directory syncs.
void replaceSynced(const QString &path, const QByteArray &bytes, int syncs)
{
    const QString staged = path + QStringLiteral(".staged");
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
    file.flush();
    ::fsync(file.handle());
    file.close();
    ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData());
    const QByteArray dir = QFile::encodeName(path.left(path.lastIndexOf(QLatin1Char('/'))));
    const int fd = ::open(dir.constData(), O_RDONLY);
    for (int sync = 1; sync < syncs; ++sync)
        ::fsync(fd);
    ::close(fd);
}

void plainWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void printRow(const char *what, double measured, double baseline, const char *baselineName)
{
    std::printf("  %-34s %9.3f ms   %-44s %9.3f ms  %6.2fx\n", what, measured / 1e6, baselineName, baseline / 1e6,
                measured / baseline);
}

} // namespace

int main(int argc, char **argv)
{
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);

    const bench::GeneratedEdition temporary(argc, argv);
    if (!temporary.isWritten())
        return 1;

    spec::v1_0::DirFrontend store{QDir(temporary.path())};
    store.load();
    Workbench bench(&store);
    PersonRootItem *persons = bench.context.personRoot;
    if (!persons || persons->childCount() == 0) {
        std::fprintf(stderr, "the edition has no persons\n");
        return 1;
    }
    auto *person = dynamic_cast<PersonItem *>(persons->child(persons->childCount() / 2));
    std::printf("person: %s, %d rows\n", qPrintable(person->text(0)), 25);

    // Opening: each page is built and shown in its tab, then deleted
    // untimed; the form and the bare widget take turns.
    double openForm = 0;
    double openBare = 0;
    for (int round = 0; round < rounds; ++round) {
        double form = 0;
        double bare = 0;
        for (int open = 0; open < opens; ++open) {
            QWidget *page = nullptr;
            form += bench::nanoseconds([&] {
                page = new EditForm(&bench.context, person, curspec::LanguageId_en);
                bench.show(page);
            });
            delete page;
            bare += bench::nanoseconds([&] {
                page = bareForm(&bench.tabs);
                bench.show(page);
            });
            delete page;
        }
        openForm = round == 0 ? form / opens : std::min(openForm, form / opens);
        openBare = round == 0 ? bare / opens : std::min(openBare, bare / opens);
    }

    // Opening with a 1 MiB line: once a round, as one open is long.
    auto *longPerson = dynamic_cast<PersonItem *>(persons->child(persons->childCount() / 2 + 1));
    putLongLine(&store, longPerson);
    const QString line = longLine();
    double openLong = 0;
    double openBareLong = 0;
    for (int round = 0; round < rounds; ++round) {
        QWidget *page = nullptr;
        const double form = bench::nanoseconds([&] {
            page = new EditForm(&bench.context, longPerson, curspec::LanguageId_en);
            bench.show(page);
        });
        delete page;
        const double bare = bench::nanoseconds([&] {
            page = bareForm(&bench.tabs, line);
            bench.show(page);
        });
        delete page;
        openLong = round == 0 ? form : std::min(openLong, form);
        openBareLong = round == 0 ? bare : std::min(openBareLong, bare);
    }

    // Typing: into the title row of a shown form, and into a bare line edit.
    auto *form = new EditForm(&bench.context, person, curspec::LanguageId_en);
    bench.show(form);
    QLineEdit *title = titleEditor(form);
    QWidget *bare = bareForm(&bench.tabs);
    bench.show(bare);
    QLineEdit *bareLine = bare->findChild<QLineEdit *>();
    const double typeForm = bench::bestOf(rounds, [&] {
        title->clear();
        type(title, keystrokes);
    });
    const double typeBare = bench::bestOf(rounds, [&] {
        bareLine->clear();
        type(bareLine, keystrokes);
    });

    // Committing: one edit, then the commit alone is timed.
    const QString file = temporary.path() + QStringLiteral("/person/") + toBase32(person->text(0));
    double commit = 0;
    quint64 syncs = 0;
    for (int round = 0; round < commits; ++round) {
        type(title, 1);
        const quint64 before = FileSync::syncCount();
        commit += bench::nanoseconds([&] { form->commitChanges(); });
        syncs += FileSync::syncCount() - before;
    }
    commit /= commits;
    const int syncsPerCommit = int(syncs / commits);
    QFile written(file);
    if (form->isUnsaved() || !written.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the commit did not save %s\n", qPrintable(file));
        return 1;
    }
    const QByteArray bytes = written.readAll();
    const QString copy = temporary.path() + QStringLiteral("/person-copy");
    double synced = 0;
    double plain = 0;
    for (int round = 0; round < commits; ++round) {
        synced += bench::nanoseconds([&] { replaceSynced(copy, bytes, syncsPerCommit); });
        plain += bench::nanoseconds([&] { plainWrite(copy, bytes); });
    }
    synced /= commits;
    plain /= commits;

    std::printf("wall-clock, best of %d rounds (opening: mean of %d, with the 1 MiB line one; commit: mean of %d)\n",
                rounds, opens, commits);
    printRow("open a person form (25 rows)", openForm, openBare, "bare QWidget, 23 QLineEdit + 1 QPlainTextEdit");
    printRow("open another, a 1 MiB unbroken line", openLong, openBare, "bare QWidget, 23 QLineEdit + 1 QPlainTextEdit");
    printRow("open another, a 1 MiB unbroken line", openLong, openBareLong, "that bare QWidget holding the line");
    printRow("100 keystrokes into its LineEdit", typeForm, typeBare, "100 keystrokes into a bare QLineEdit");
    const QByteArray syncedName = "write beside + rename, " + QByteArray::number(syncsPerCommit) + " syncs";
    printRow("commit the person", commit, synced, syncedName.constData());
    printRow("commit the person", commit, plain, "plain write, no sync (for scale)");
    bench::printGoal("open form / bare widget", openForm / openBare, 2.0);
    bench::printGoal("open form, 1 MiB line / bare widget with it", openLong / openBareLong, 2.0);
    bench::printGoal("keystrokes / bare QLineEdit", typeForm / typeBare, 2.0);
    bench::printGoal("commit / synced write of the same file", commit / synced, 2.0);
    delete form;
    delete bare;
    return 0;
}
