// The words of a letter's text with their character ranges, numbered by
// paragraph and by position within the paragraph (both from 1). Annotations
// address text by these numbers; the index turns them into character ranges
// and back.
//
// Words are separated by blanks, tabs and line feeds only; every other code
// unit, the carriage return included, belongs to a word. A line feed keeps the
// paragraph; a line without words between two words starts a new one.
//
// Invariants: the index never changes after construction; `words()` is in text
// order, so word ends increase strictly and (paragraph, word) pairs increase
// strictly in lexicographic order. Positions are UTF-16 indexes into `text()`.
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class TextIndex
{
public:
    struct Word
    {
        qint32 start; // first code unit
        qint32 end; // one past the last code unit
        qint32 paragraph;
        qint32 word;
    };

    explicit TextIndex(const QString &text);

    QString text() const { return _text; }
    int wordCount() const { return _words.size(); }
    // The number of paragraphs that hold words; 0 for a text without words.
    int paragraphCount() const { return _paragraphCount; }
    // Every word, in text order.
    const QVector<Word> &words() const { return _words; }

    // Returns true iff the text has word `word` in paragraph `paragraph`, and
    // then writes its range through whichever pointers are not null. Writes
    // nothing when it returns false.
    bool wordRange(int paragraph, int word, int *start, int *end) const;

    // Returns false iff the text has no words. Otherwise writes, through
    // whichever pointers are not null, the numbers of the first word that ends
    // at or after `position`, or of the last word when none does.
    bool wordAt(int position, int *paragraph, int *word) const;

private:
    void build();
    // Splits the text into words and returns their number; writes them to
    // `out` in text order when it is not null (REQUIRES: room for all).
    int split(Word *out);

    QString _text;
    QVector<Word> _words;
    int _paragraphCount = 0;
};
