/*
 * Fills a data directory with made-up objects and letters by drawing words, names and lengths from
 * fixed pools. write() reseeds the one random generator, then runs writeObjects and writeLetters
 * in that order; both wrap the generator in a TextMaker, so the letters continue the random
 * sequence where the objects stopped. The free helpers turn draws into file text in memory, and
 * writeFile puts the finished bytes on disk and counts them. Adding or dropping a draw therefore
 * changes what is generated after it. The word counts taken while a letter's text is built bound
 * its annotations and the length of its translation.
 */
#include "editiongenerator.h"

#include "base32.h"
#include "enums_v1_0.h"
#include "spec_v1_0.h"

#include <QFile>
#include <QSet>

#include <array>
#include <set>
#include <vector>

namespace {

using namespace spec::v1_0;

// No entry contains a space, so n picks give exactly n space-separated words. Changing the number
// or order of entries in a pool changes what a given seed picks.
const char *const germanWords[] = {
    "Brief", "Herr", "Doktor", "Garten", "Samen", "Inschrift", "über", "für", "Grüße", "Wetter",
    "Reise", "Stadt", "Buch", "Freund", "herzlich", "gestern", "morgen", "schön", "Nachricht",
    "Pflanzen", "Kästchen", "Bücher", "Bote", "Stein", "Abschrift", "Kirche", "Küste", "Gewächshaus",
    "Sammlung", "Gesellschaft", "Zeichnung", "Mühe", "Jahr", "Winter", "Frühjahr", "bald", "leider",
    "sogleich", "ergebenst", "und", "die", "der", "das", "mit", "nach", "von", "zu", "ich", "Sie",
    "Ihnen", "wir", "habe", "hat", "wird", "sehr", "noch", "nicht", "schon", "Dank", "Antwort",
    "Gelehrte", "Altertümer", "Münze", "Blätter", "Straße", "Fräulein", "Größe", "Wärme", "Hügel",
};
// "at once" is one entry with a space in it, so an English text can have more space-separated
// words than picks. Annotation positions are unaffected: they count words of the letter text,
// which does not draw from this pool.
const char *const englishWords[] = {
    "letter", "sir", "doctor", "garden", "seeds", "inscription", "about", "for", "greetings",
    "weather", "journey", "town", "book", "friend", "warmly", "yesterday", "tomorrow", "fine",
    "news", "plants", "box", "books", "courier", "stone", "copy", "church", "coast", "greenhouse",
    "collection", "society", "drawing", "trouble", "year", "winter", "spring", "soon", "sadly",
    "at once", "devoted", "and", "the", "a", "with", "after", "of", "to", "I", "you", "we", "have",
    "has", "will", "very", "still", "not", "already", "thanks", "answer", "scholar", "antiquities",
    "coin", "leaves", "street", "Miss", "size", "warmth", "hill", "Théodore's", "Öttinger's",
};
const char *const firstNames[] = {
    "Amalie", "Friedrich", "Heinrich", "Théodore", "Élise", "Konstantinos", "Sophia", "Johann",
    "Margarethe", "Ludwig", "Clémence", "Jörg", "Κωνσταντῖνος", "Ἑλένη", "Günther", "Hélène",
    "Wilhelmine", "Anselm", "Agnès", "Dorothea", "Nikolaos", "Ottilie", "Gérard", "Käthe",
};
const char *const surnames[] = {
    "Rühlbach", "Öttinger", "Lefèvre-Duclos", "Mavrogenis", "Brandt", "Müller", "Schäfer",
    "Duval", "Weiß", "Παπαδόπουλος", "Harthausen", "Kröger", "Béranger", "Lindqvist", "Strauß",
    "Falkenried", "Moreau", "Tsakalos", "Jäger", "Hoëdic", "Sommerfeld", "Grünwald", "Vasileiou",
};
const char *const placeStems[] = {
    "Ähren", "Nebel", "Saint-Étienne-", "Leuko", "Brunn", "Falken", "Grün", "Stein", "Wald",
    "Ober", "Nieder", "Λευκό", "Marien", "Rosen", "Sankt Jür", "Hohen", "Kalt", "Weiß",
};
const char *const placeEnds[] = {
    "feld", "mark", "des-Prés", "pyrgos", "hausen", "berg", "au", "dorf", "heim", "stadt",
    "πυργος", "thal", "gen", "brück", "furt", "see", "hafen",
};
const char *const archives[] = {
    "Stadtarchiv", "Privatarchiv der Familie", "Landesbibliothek, Handschriften", "Nachlass",
    "Archives départementales", "Κρατικά Αρχεία", "Pfarrarchiv", "Universitätsbibliothek",
};
const char *const cities[] = {"Ährenfeld", "Leipzig", "Paris", "Athen", "Wien", "Göttingen", "Lyon", "Nauplia"};
const char *const months[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                              "August", "September", "Oktober", "November", "Dezember"};

// Takes the array by reference so that N is deduced; a plain pointer fails to compile instead of
// giving a wrong count.
template <typename T, size_t N>
constexpr size_t countOf(const T (&)[N])
{
    return N;
}

// The text pieces of the edition, drawn from fixed pools by one generator.
class TextMaker
{
public:
    explicit TextMaker(std::mt19937 &random)
        : _random(random)
    {
    }

    // Yields 0 to n - 1; n must not be 0, as it is the divisor.
    quint32 below(quint32 n) { return quint32(_random() % n); }
    // Both ends are included: between(1, 28) adds 0 to 27 to 1. Requires min <= max.
    int between(int min, int max) { return min + int(below(quint32(max - min + 1))); }
    // chance(20) holds for the draws 0 to 19. Even chance(100), which always holds, uses up one
    // draw.
    bool chance(int percent) { return below(100) < quint32(percent); }

    template <size_t N>
    QByteArray pick(const char *const (&pool)[N])
    {
        return QByteArray(pool[below(N)]);
    }

    // Joins the picks with single spaces and leaves none at either end, so counting spaces and
    // adding one gives the number of words. With `min` at 1 or more the result is never empty.
    QByteArray words(int min, int max, bool german)
    {
        QByteArray text;
        for (int n = between(min, max); n > 0; --n) {
            if (!text.isEmpty())
                text += ' ';
            text += german ? pick(germanWords) : pick(englishWords);
        }
        return text;
    }

    QByteArray sentence(bool german) { return words(4, 14, german) + (chance(80) ? "." : ";"); }

    // Lines of a multi-line value: never blank unless empty, never ending
    // in an empty line; an empty line now and then between two others.
    std::vector<QByteArray> lines(int min, int max, bool german)
    {
        std::vector<QByteArray> result;
        for (int n = between(min, max); n > 0; --n) {
            // An empty line is added only after an earlier line and directly before a sentence, so
            // it can be neither first nor last. lines(1, 4) thus returns at most 4 sentences and 3
            // empty lines.
            if (!result.empty() && chance(15))
                result.push_back(QByteArray());
            result.push_back(sentence(german));
        }
        return result;
    }

    QByteArray personName()
    {
        QByteArray name = pick(firstNames);
        if (chance(20))
            name += " von";
        return name + ' ' + pick(surnames);
    }

    QByteArray placeName() { return pick(placeStems) + pick(placeEnds); }

    // The day stops at 28 so that it exists in every month.
    QByteArray date()
    {
        return QByteArray::number(between(1, 28)) + ". " + pick(months) + ' ' + QByteArray::number(between(1830, 1845));
    }

private:
    // A reference, so that draws advance the EditionGenerator's own state. With a copy,
    // writeLetters would start again from the same random numbers as writeObjects. The generator
    // must outlive this object.
    std::mt19937 &_random;
};

// One object category: its directory, its type enumeration (null for the
// untyped ones), its property enumeration, its share of the objects and how
// likely an optional property is to be set.
struct Category
{
    const char *dir;
    // When null, the object files lie directly in `dir`; otherwise each type has a subdirectory
    // named after its id.
    const spec::DeclType *types;
    const spec::DeclType *properties;
    int percentOfObjects;
    int percentFilled;
};

// The shares add up to 100. writeObjects rounds each share down and gives the last row whatever is
// left, so the row in last place also absorbs the rounding.
const Category categories[] = {
    {"person", nullptr, &declType_PersonPropertyId, 45, 30},
    {"location", &declType_LocationType, &declType_LocationPropertyId, 20, 45},
    {"bibliography", &declType_BibliographyType, &declType_BibliographyPropertyId, 15, 70},
    {"phil-comment", nullptr, &declType_CommentPropertyId, 7, 60},
    {"hist-comment", &declType_HistCommentType, &declType_CommentPropertyId, 11, 60},
    {"intro", nullptr, &declType_IntroPropertyId, 2, 100},
};

// A property without a value type of its own takes the default of its enumeration. Callers compare
// the returned pointer with the address of a known type.
const spec::ValueType *valueTypeOf(const spec::DeclType *properties, int index)
{
    const spec::EnumValue &e = properties->enumValues[index];
    return e.valueType ? e.valueType : properties->defaultValueType;
}

// Properties every object of its kind has, and every letter's metadata.
bool isMandatory(const QByteArray &property)
{
    // Built once, on the first call. The lookup goes by name alone, so a name listed here is
    // mandatory in whichever enumeration it occurs.
    static const QSet<QByteArray> mandatory{"name", "title", "expansion", "content", "text", "summary",
                                            "date", "sender", "addressee", "place", "text-type"};
    return mandatory.contains(property);
}

// Gives "title [de]:" with a language and "title:" when `language` is null.
void appendHeader(QByteArray &out, const char *property, const char *language)
{
    out += property;
    if (language) {
        out += " [";
        out += language;
        out += ']';
    }
    out += ":\n";
}

// The prefix is written before empty lines too: with a tab as prefix an empty line becomes a lone
// tab, with "" a bare line break.
void appendLines(QByteArray &out, const char *prefix, const std::vector<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        out += prefix;
        out += line;
        out += '\n';
    }
}

// Callers run over the indices 0 and 1 and write German text for 1, so they depend on the order of
// this enumeration.
const char *languageId(int language)
{
    return declType_LanguageId.enumValues[language].id;
}

// A properties file with sections of the property enumeration `properties`:
// person sex without language, every other value in "en" and "de".
QByteArray propertiesFile(TextMaker &text, const spec::DeclType *properties, int percentFilled)
{
    QByteArray out;
    // Following the enumeration's order, not the order of any draw, is what keeps the sections
    // canonical.
    for (int p = 0; p < int(properties->nEnumValues); ++p) {
        const char *property = properties->enumValues[p].id;
        const spec::ValueType *type = valueTypeOf(properties, p);
        if (type == &valueType_PersonSex) {
            appendHeader(out, property, nullptr);
            const int sex = int(text.below(5)); // 0 unset now and then
            // 0 leaves the header without a value; 1 and 3 give m, 2 and 4 give f, so about one in
            // five is unset.
            if (sex != 0)
                out += sex % 2 ? "\tm\n" : "\tf\n";
            continue;
        }
        // Decided once per property, before the language loop, so an optional property appears in
        // both languages or in neither. A mandatory one skips the draw.
        if (!isMandatory(property) && !text.chance(percentFilled))
            continue;
        for (int language = 0; language < 2; ++language) {
            const bool german = language == 1;
            appendHeader(out, property, languageId(language));
            if (type == &valueType_TextMultiline)
                appendLines(out, "\t", text.lines(1, 4, german));
            else if (text.chance(4))
                out += "\t\n"; // an empty text line
            else
                appendLines(out, "\t", {text.words(1, 7, german)});
        }
    }
    return out;
}

// A name for an object of `category`, in the style of its kind.
QByteArray objectName(TextMaker &text, const Category &category, int type)
{
    // Untyped categories arrive with type 0. Type 0 also selects the plain place name for
    // locations and the archive form for bibliography; the two comment categories fall through to
    // the last line.
    const QByteArray dir(category.dir);
    if (dir == "person")
        return text.personName();
    if (dir == "location")
        return type == 0 ? text.placeName() : text.placeName() + (text.chance(50) ? "er Land" : " Küste");
    if (dir == "bibliography") {
        if (type == 0)
            return text.pick(cities) + ", " + text.pick(archives) + ' ' + text.pick(surnames);
        return text.pick(surnames) + ": " + text.words(2, 5, true) + ". " + text.pick(cities) + ' '
               + QByteArray::number(text.between(1800, 1900));
    }
    if (dir == "intro")
        return QByteArray::number(text.between(1, 9)) + ". " + text.words(1, 4, true);
    return text.words(2, 4, text.chance(70));
}

// An annotation range: first paragraph and word, last paragraph and word.
using Range = std::array<quint32, 4>;

// Up to `max` distinct ranges over paragraphs of `wordCounts` words each,
// in ascending order, which is the order of the written annotations.
std::set<Range> annotationRanges(TextMaker &text, const std::vector<int> &wordCounts, int max)
{
    // The set compares ranges number by number, which sorts them (paragraph 2 before 10) and drops
    // duplicates, so fewer than the drawn number may remain. Needs at least one paragraph and at
    // least one word in each.
    std::set<Range> ranges;
    for (int n = text.between(0, max); n > 0; --n) {
        // Paragraphs and words count from 1, hence wordCounts[p - 1] for paragraph p.
        const quint32 p = 1 + text.below(quint32(wordCounts.size()));
        const quint32 w = 1 + text.below(quint32(wordCounts[p - 1]));
        if (text.chance(40)) {
            ranges.insert({p, w, p, w});
        } else if (p < wordCounts.size() && text.chance(20)) {
            // As p counts from 1, wordCounts[p] is the paragraph after p; the test p < size()
            // keeps that index valid. The last word is drawn from that paragraph's own length.
            ranges.insert({p, w, p + 1, 1 + text.below(quint32(wordCounts[p]))});
        } else {
            // Ends between w and the paragraph's last word: with 10 words and w = 8, below(3) adds
            // 0 to 2, giving 8 to 10. When it adds 0 this is a single-word range like the first
            // case.
            const quint32 end = w + text.below(quint32(wordCounts[p - 1]) - w + 1);
            ranges.insert({p, w, p, end});
        }
    }
    return ranges;
}

// The end is written only when it differs from the start: {2, 3, 2, 3} with punc 1 gives
// "@p2w3|:", {2, 3, 2, 7} with punc 2 gives "@p2w3-p2w7|.:".
QByteArray annotationHeader(const Range &r, int punc)
{
    QByteArray out = "@p" + QByteArray::number(r[0]) + 'w' + QByteArray::number(r[1]);
    if (r[2] != r[0] || r[3] != r[1])
        out += "-p" + QByteArray::number(r[2]) + 'w' + QByteArray::number(r[3]);
    out += punc == 0 ? "" : punc == 1 ? "|" : "|.";
    return out + ":\n";
}

// One annotation file: each annotation with its comment in "en" and "de";
// references name a person or a place, comments run to a few lines.
QByteArray annotationFile(TextMaker &text, const std::vector<int> &wordCounts, int type)
{
    // Indexed by annotation type; writeLetters passes each index of that enumeration, so there
    // must be an entry for each.
    static const int maxPerType[] = {2, 3, 5, 3, 3};
    QByteArray out;
    for (const Range &range : annotationRanges(text, wordCounts, maxPerType[type])) {
        out += annotationHeader(range, int(text.below(3)));
        // Drawn once per annotation, so both languages show the same name. It is drawn for the
        // other types as well; moving it into the reference branch would shift the draws that
        // follow.
        const QByteArray name = type == AnnotatedType_locationRef ? text.placeName() : text.personName();
        for (int language = 0; language < 2; ++language) {
            out += "\t[";
            out += languageId(language);
            out += "]\n";
            if (text.chance(3))
                continue; // a group without text
            if (type == AnnotatedType_personRef || type == AnnotatedType_locationRef)
                appendLines(out, "\t\t", {name});
            else
                appendLines(out, "\t\t", text.lines(1, 3, language == 1));
        }
    }
    return out;
}

// Returns `root`'s subdirectory `path`, created when missing; false when it cannot be.
bool enter(const QDir &root, const QString &path, QDir *dir, QString *error)
{
    // mkpath creates missing parents too and succeeds when the directory already exists, so
    // writing into an existing edition is possible. `dir` is set only on success.
    if (!root.mkpath(path)) {
        *error = QStringLiteral("cannot create %1").arg(root.filePath(path));
        return false;
    }
    *dir = QDir(root.filePath(path));
    return true;
}

} // namespace

EditionGenerator::EditionGenerator(const Shape &shape)
    : _shape(shape)
    , _random(shape.seed)
{
}

bool EditionGenerator::write(const QDir &root, QString *error)
{
    // Restarting from the seed, and not from where an earlier call stopped, lets repeated calls
    // begin with the same draws.
    _random.seed(_shape.seed);
    _files = 0;
    _bytes = 0;
    // Objects come first, and a failure there skips the letters. Since the letters continue the
    // same sequence, changing the number of objects also changes the text of the letters.
    return writeObjects(root, error) && writeLetters(root, error);
}

bool EditionGenerator::writeFile(const QDir &dir, const QString &name, const QByteArray &bytes, QString *error)
{
    QFile file(dir.filePath(name));
    // Truncate discards the old content, so a shorter file leaves no tail of a longer one.
    // Accepting fewer bytes than given counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // Reached only after a successful write, so a failed file is in neither total.
    ++_files;
    _bytes += bytes.size();
    return true;
}

bool EditionGenerator::writeObjects(const QDir &root, QString *error)
{
    TextMaker text(_random);
    int left = _shape.objects;
    for (const Category &category : categories) {
        const bool last = &category == &categories[countOf(categories) - 1];
        // With 10 objects the first five rows get 4, 2, 1, 0 and 1, and the last row takes the
        // remaining 2, so the total is always the number asked for.
        const int count = last ? left : _shape.objects * category.percentOfObjects / 100;
        left -= count;
        // An untyped category runs the loop once, with its own directory as the target.
        const int types = category.types ? int(category.types->nEnumValues) : 1;
        for (int type = 0; type < types; ++type) {
            QString path = QString::fromLatin1(category.dir);
            if (category.types)
                path += QLatin1Char('/') + QString::fromLatin1(category.types->enumValues[type].id);
            QDir dir;
            // Comes before the object loop, so a type that gets no objects still has its
            // directory.
            if (!enter(root, path, &dir, error))
                return false;
            QSet<QByteArray> names;
            // Splits `count` over the types without losing any: 10 objects in 3 types run over
            // 0-2, 3-5 and 6-9, that is 3, 3 and 4.
            for (int n = count * type / types; n < count * (type + 1) / types; ++n) {
                QByteArray name = objectName(text, category, type);
                // A clash draws a whole new name and adds the suffix to that, so "2" at the end
                // does not mean that the plain name exists. Without this, a repeated name would
                // overwrite the earlier object's file and still be counted.
                for (int suffix = 2; names.contains(name); ++suffix)
                    name = objectName(text, category, type) + ' ' + QByteArray::number(suffix);
                names.insert(name);
                const QByteArray bytes = propertiesFile(text, category.properties, category.percentFilled);
                if (!writeFile(dir, toBase32(QString::fromUtf8(name)), bytes, error))
                    return false;
            }
        }
    }
    return true;
}

bool EditionGenerator::writeLetters(const QDir &root, QString *error)
{
    TextMaker text(_random);
    for (int letter = 0; letter < _shape.letters; ++letter) {
        // With 100 letters per book, letter 99 becomes 1/100 and letter 100 becomes 2/1.
        // lettersPerBook must not be 0.
        const int book = 1 + letter / _shape.lettersPerBook;
        const int number = 1 + letter % _shape.lettersPerBook;
        QDir dir;
        if (!enter(root, QStringLiteral("letter/%1/%2").arg(book).arg(number), &dir, error))
            return false;

        // The text: a dateline, paragraphs of a few lines, a closing.
        std::vector<QByteArray> content{text.pick(cities) + ", den " + text.date()};
        // One entry per paragraph, in text order, with the dateline first and the closing last.
        // "Leipzig, den 3. März 1837" has 4 spaces and so counts 5 words. Annotations rely on
        // these counts matching the text.
        std::vector<int> wordCounts{int(content.front().count(' ')) + 1};
        for (int paragraphs = text.between(3, 6); paragraphs > 0; --paragraphs) {
            // An empty line separates paragraphs; the lines within one follow each other directly,
            // and their words are added up into a single count.
            content.push_back(QByteArray());
            int words = 0;
            for (int lines = text.between(1, 5); lines > 0; --lines) {
                content.push_back(text.words(7, 13, true));
                words += content.back().count(' ') + 1;
            }
            wordCounts.push_back(words);
        }
        content.push_back(QByteArray());
        content.push_back("Ihr ergebenster");
        content.push_back(text.personName());
        // The closing is one paragraph of two lines: 2 words for the greeting plus those of the
        // name, so "Sophia von Brandt" makes 5.
        wordCounts.push_back(2 + content.back().count(' ') + 1);
        QByteArray contentFile;
        appendLines(contentFile, "", content);

        QByteArray translation;
        for (int language = 0; language < 2; ++language) {
            translation += '[';
            translation += languageId(language);
            translation += "]:\n";
            std::vector<QByteArray> lines;
            for (size_t p = 0; p < wordCounts.size(); ++p) {
                // Placed before each paragraph but the first, so the translation cannot end in an
                // empty line.
                if (p > 0)
                    lines.push_back(QByteArray());
                // Each paragraph becomes a single line of roughly similar length: 20 words in the
                // text give 11 to 22 picks here.
                lines.push_back(text.words(wordCounts[p] / 2 + 1, wordCounts[p] + 2, language == 1));
            }
            appendLines(translation, "\t", lines);
        }

        // The metadata is drawn inside this condition, after the content is written and before the
        // annotations are drawn. Reordering the operands so that the draw moves past another one
        // would change the output.
        if (!writeFile(dir, QStringLiteral("content"), contentFile, error)
            || !writeFile(dir, QStringLiteral("metadata"), propertiesFile(text, &declType_TextPropertyId, 25), error)
            || !writeFile(dir, QStringLiteral("translation"), translation, error))
            return false;
        for (int type = 0; type < int(declType_AnnotatedType.nEnumValues); ++type) {
            const QString name = QString::fromLatin1(declType_AnnotatedType.enumValues[type].id);
            // The file is written even when no range was drawn; it is then empty, and it still
            // counts as a file.
            if (!writeFile(dir, name, annotationFile(text, wordCounts, type), error))
                return false;
        }
    }
    return true;
}
