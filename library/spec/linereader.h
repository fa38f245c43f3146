// Splits a whole text file into lines the way QTextStream::readLine does with
// the "UTF-8" codec, but in one pass over the file instead of one scan per
// line. The data files are small and many, so the reader takes everything at
// once, decodes it with one call and hands out lines as slices of that text.
//
// A line ends at "\n" or "\r\n"; the line end is not part of the line. A lone
// "\r" stays in its line, except at the very end of the file, where it is
// dropped as a line end. A last line without line end counts; a file ending
// in a line end has no empty line after it; an empty file has no lines.
//
// Decoding: UTF-8, a byte-order mark at the start skipped; a file that
// starts with a UTF-16 or UTF-32 byte-order mark is decoded in that encoding,
// as the text stream's detection does. Malformed UTF-8 becomes replacement
// characters exactly as in QString::fromUtf8, an incomplete sequence at the
// very end included (the text stream drops that one silently). A file whose
// bytes decode to no character at all has no lines.
//
// The decoded text lives in a buffer that each thread keeps from one reader to
// the next, so reading file after file allocates no text once the buffer has
// grown to the files' size.
//
// Invariants: the decoded text never changes after construction; the lines
// handed out, joined with their line ends, give back the decoded text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>

class QIODevice;

class LineReader
{
public:
    // Reads everything left on `device`, which is open for reading.
    explicit LineReader(QIODevice &device);
    explicit LineReader(const QByteArray &bytes);

    ~LineReader();

    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Returns true iff every line has been read.
    bool atEnd() const { return _position >= _text.size(); }

    // Returns false at the end, leaving `line` alone; otherwise stores the
    // next line in `line` and moves past it.
    bool readLine(QString *line);

    // As above, but `line` refers into the reader's text and stays valid as
    // long as the reader lives; no line is copied.
    bool readLine(QStringRef *line);

    // Returns the number of the line read last, 1 for the first line of the
    // file; 0 before the first. Lines count as readLine splits them.
    int lineNumber() const { return _lineNumber; }

    // Returns the whole decoded text.
    const QString &text() const { return _text; }

private:
    QString _text;
    int _position = 0;
    int _lineNumber = 0;
};
