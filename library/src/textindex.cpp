#include "textindex.h"

#include <algorithm>
#include <tuple>

namespace {

// Where the splitter stands before the current code unit.
enum class SplitState {
    ParagraphStart, // start of text, or after a line without words
    LineStart, // after the line feed that ended a line with words
    InWord,
    AfterWord, // after a blank or tab that followed a word on this line
};

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

TextIndex::TextIndex(const QString &text)
    : _text(text)
{
    build();
}

void TextIndex::build()
{
    // Counting first lets the records be written once into storage of the
    // exact size.
    _words.resize(split(nullptr));
    split(_words.data());
}

int TextIndex::split(Word *out)
{
    SplitState state = SplitState::ParagraphStart;
    int count = 0;
    int paragraph = 0;
    int word = 0;
    int start = 0;
    const auto record = [&](int end) {
        if (out)
            out[count] = Word{start, end, paragraph, word};
        ++count;
    };
    const auto open = [&](int position) {
        if (state == SplitState::ParagraphStart) {
            ++paragraph;
            word = 1;
        } else {
            ++word;
        }
        start = position;
        state = SplitState::InWord;
    };

    const int length = _text.size();
    for (int i = 0; i < length; ++i) {
        const QChar c = _text.at(i);
        if (isBlankOrTab(c)) {
            if (state == SplitState::InWord) {
                record(i);
                state = SplitState::AfterWord;
            }
        } else if (c == QLatin1Char('\n')) {
            if (state == SplitState::InWord)
                record(i);
            // A second line feed with no word since the first ends the paragraph.
            const bool lineHadWords = state == SplitState::InWord || state == SplitState::AfterWord;
            state = lineHadWords ? SplitState::LineStart : SplitState::ParagraphStart;
        } else if (state != SplitState::InWord) {
            open(i);
        }
    }
    if (state == SplitState::InWord)
        record(length);
    _paragraphCount = paragraph;
    return count;
}

bool TextIndex::wordRange(int paragraph, int word, int *start, int *end) const
{
    // (paragraph, word) increases strictly along the list, so the first match
    // in text order is the only one and a binary search finds it.
    const auto key = std::make_tuple(paragraph, word);
    const auto found = std::lower_bound(_words.cbegin(), _words.cend(), key, [](const Word &w, const auto &k) {
        return std::make_tuple(w.paragraph, w.word) < k;
    });
    if (found == _words.cend() || found->paragraph != paragraph || found->word != word)
        return false;
    if (start)
        *start = found->start;
    if (end)
        *end = found->end;
    return true;
}

bool TextIndex::wordAt(int position, int *paragraph, int *word) const
{
    if (_words.isEmpty())
        return false;
    // Word ends increase strictly, so the first word ending at or after
    // `position` is where a binary search lands.
    auto found = std::lower_bound(_words.cbegin(), _words.cend(), position,
                                  [](const Word &w, int p) { return w.end < p; });
    if (found == _words.cend())
        --found;
    if (paragraph)
        *paragraph = found->paragraph;
    if (word)
        *word = found->word;
    return true;
}
