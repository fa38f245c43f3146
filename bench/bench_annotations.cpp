// Times the letter form's annotated text on a long letter (about 8,000
// words, 2,000 annotations over the five types, comments in both languages)
// against a bare QTextBrowser doing the same text work in the same run:
//   open     the letter's form                vs  setPlainText of the text
//   tab      the first annotation tab shown   vs  the same format merges
//   slider   50 slider moves in that tab      vs  50 times the same merges
// Each baseline browser shows the same text and merges the same number of
// character formats over the same ranges in one edit block. Goal: each
// within 1.5x of its baseline. For scale, the form of a one-word letter
// without annotations is opened too: the part of opening that does not
// grow with the letter (the translation and metadata pages, the tabs).
//
// Usage: bench_annotations [--words N] [--annotations N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchedition.h"
#include "benchreport.h"
#include "benchtree.h"

#include "annotations/categoryedit.h"
#include "annotations/contentedit.h"
#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "forms/editform.h"
#include "textindex.h"
#include "tree/letteritem.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const int rounds = 5;
const int sliderMoves = 50;
const char *const typeFiles[] = {"hist-comment", "phil-comment", "person-ref", "location-ref", "paragraph-ref"};

struct Range
{
    int pbegin, wbegin, pend, wend;
};

// Words of a French letter, reused in a seeded order.
QString makeText(int words, QVector<int> *paragraphWords)
{
    static const char *const vocabulary[] = {"Madame,", "mon", "père", "étant", "malade,", "je", "me", "permets",
                                             "de", "répondre", "moi-même", "à", "votre", "aimable", "lettre.",
                                             "Les", "moines", "ont", "transporté", "la", "pierre", "dans", "leur",
                                             "cour,", "où", "elle", "est", "maintenant", "l'abri", "pluie."};
    QRandomGenerator random(12);
    QStringList lines;
    int left = words;
    while (left > 0) {
        const int inParagraph = qMin(left, 150 + int(random.bounded(100)));
        paragraphWords->append(inParagraph);
        QString line;
        for (int w = 0; w < inParagraph; ++w) {
            if (!line.isEmpty())
                line += QLatin1Char(' ');
            line += QString::fromUtf8(vocabulary[random.bounded(int(std::size(vocabulary)))]);
            if (w % 12 == 11) {
                lines << line;
                line.clear();
            }
        }
        if (!line.isEmpty())
            lines << line;
        lines << QString();
        left -= inParagraph;
    }
    return lines.join(QLatin1Char('\n'));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes one book with one letter; returns the ranges of each type.
bool writeLetter(const QString &root, const QString &text, const QVector<int> &paragraphWords, int annotations,
                 QVector<Range> ranges[5])
{
    const QString dir = root + QStringLiteral("/letter/1/1/");
    bool ok = writeFile(dir + QStringLiteral("content"), text.toUtf8() + '\n');
    QRandomGenerator random(34);
    for (int a = 0; a < annotations; ++a) {
        const int paragraph = 1 + int(random.bounded(paragraphWords.size()));
        const int words = paragraphWords.at(paragraph - 1);
        const int first = 1 + int(random.bounded(words));
        const int last = qMin(words, first + int(random.bounded(4)));
        ranges[a % 5].append(Range{paragraph, first, paragraph, last});
    }
    for (int type = 0; type < 5; ++type) {
        QByteArray bytes;
        int n = 0;
        for (const Range &r : ranges[type]) {
            bytes += "@p" + QByteArray::number(r.pbegin) + 'w' + QByteArray::number(r.wbegin) + "-p"
                + QByteArray::number(r.pend) + 'w' + QByteArray::number(r.wend) + ":\n";
            const QByteArray number = QByteArray::number(++n);
            if (type < 2)
                bytes += "\t[en]\n\t\tComment " + number + ", first line.\n\t\tSecond line.\n\t[de]\n\t\tKommentar "
                    + number + ", erste Zeile.\n\t\tZweite Zeile.\n";
            else
                bytes += "\t[en]\n\t\tName " + number + "\n\t[de]\n\t\tName " + number + "\n";
        }
        ok = ok && writeFile(dir + QString::fromLatin1(typeFiles[type]), bytes);
    }
    return ok && writeFile(root + QStringLiteral("/letter/1/2/content"), "Madame,\n");
}

// The baseline: a bare browser showing `text`, merging `merges` formats over
// the ranges of `words` in one edit block, as often as `repaints`.
double baseline(const QString &text, const TextIndex &index, const QVector<Range> &words, int repaints)
{
    QTextBrowser browser;
    browser.setPlainText(text);
    QTextCharFormat format;
    format.setForeground(QBrush(Qt::red));
    format.setFontItalic(true);
    QTextCharFormat plain;
    return bench::nanoseconds([&] {
        for (int repaint = 0; repaint < repaints; ++repaint) {
            QTextCursor cursor(browser.document());
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.setCharFormat(plain);
            for (int i = 0; i <= words.size(); ++i) {
                // One merge more for the current annotation, as the form does.
                const Range &r = words.at(i % words.size());
                int start = 0;
                int end = 0;
                index.wordRange(r.pbegin, r.wbegin, &start, nullptr);
                index.wordRange(r.pend, r.wend, nullptr, &end);
                cursor.setPosition(start);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                format.setAnchorHref(QString::number(i));
                cursor.mergeCharFormat(format);
            }
            cursor.endEditBlock();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);
    int words = 8000;
    int annotations = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--words") == 0)
            words = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--annotations") == 0)
            annotations = std::atoi(argv[i + 1]);
    }

    QTemporaryDir temporary;
    QVector<int> paragraphWords;
    const QString text = makeText(words, &paragraphWords);
    QVector<Range> ranges[5];
    if (!temporary.isValid() || !writeLetter(temporary.path(), text, paragraphWords, annotations, ranges)) {
        std::fprintf(stderr, "cannot write the letter\n");
        return 1;
    }
    spec::v1_0::DirFrontend store{QDir(temporary.path())};
    store.load();

    bench::ObjectTree built(&store);
    QComboBox languages;
    EditorContext &context = built.context;
    context.languageCombo = &languages;
    LetterItem *letter = nullptr;
    LetterItem *shortLetter = nullptr;
    for (QTreeWidgetItemIterator it(&built.tree); *it; ++it) {
        if (auto *item = dynamic_cast<LetterItem *>(*it))
            (store.dirNumbers.value(item->id) == 1 ? letter : shortLetter) = item;
    }
    if (!letter || !shortLetter) {
        std::fprintf(stderr, "the letter did not load\n");
        return 1;
    }
    const TextIndex index(text);
    std::printf("letter: %d words in %d paragraphs, %d annotations (%d in the first tab)\n", index.wordCount(),
                index.paragraphCount(), annotations, int(ranges[0].size()));

    double open = 0;
    double openShort = 0;
    double openBase = 0;
    double tab = 0;
    double tabBase = 0;
    double slider = 0;
    double sliderBase = 0;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<EditForm> form;
        const double openTime = bench::nanoseconds([&] { form = std::make_unique<EditForm>(&context, letter, curspec::LanguageId_en); });
        auto *categoryTabs = form->findChild<QTabWidget *>();
        const double tabTime = bench::nanoseconds([&] { categoryTabs->setCurrentIndex(2); });
        auto *category = qobject_cast<CategoryEdit *>(categoryTabs->currentWidget());
        auto *bar = category->findChild<QSlider *>();
        const double sliderTime = bench::nanoseconds([&] {
            for (int move = 1; move <= sliderMoves; ++move)
                bar->setValue(move * 7 % category->annotations().count());
        });
        bench::sink = quintptr(category->current());
        form.reset();
        const double openShortTime = bench::nanoseconds([&] { form = std::make_unique<EditForm>(&context, shortLetter, curspec::LanguageId_en); });
        form.reset();

        double openBaseTime = bench::nanoseconds([&] {
            QTextBrowser browser;
            browser.setPlainText(text);
            bench::sink = quintptr(browser.document()->blockCount());
        });
        const double tabBaseTime = baseline(text, index, ranges[0], 1);
        const double sliderBaseTime = baseline(text, index, ranges[0], sliderMoves);
        const auto best = [round](double &kept, double time) { kept = round == 0 ? time : std::min(kept, time); };
        best(open, openTime);
        best(openShort, openShortTime);
        best(openBase, openBaseTime);
        best(tab, tabTime);
        best(tabBase, tabBaseTime);
        best(slider, sliderTime);
        best(sliderBase, sliderBaseTime);
    }

    std::printf("best of %d rounds, wall-clock ms        form   bare browser\n", rounds);
    std::printf("  open the letter's form          %9.1f  %9.1f\n", open / 1e6, openBase / 1e6);
    std::printf("  open a one-word letter's form   %9.1f\n", openShort / 1e6);
    std::printf("  first annotation tab            %9.1f  %9.1f\n", tab / 1e6, tabBase / 1e6);
    std::printf("  %d slider moves                 %9.1f  %9.1f\n", sliderMoves, slider / 1e6, sliderBase / 1e6);
    bench::printGoal("open / bare browser", open / openBase, 1.5);
    bench::printGoal("first tab / same merges", tab / tabBase, 1.5);
    bench::printGoal("slider moves / same merges", slider / sliderBase, 1.5);
    return 0;
}
