#include "editors/longwordwrap.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The longest run of characters without a breakable blank laid out with
// WrapAtWordBoundaryOrAnywhere: it costs a few milliseconds at most.
const int longestRun = 4096;

// A no-break space is white space to Qt but no place to break a line.
bool breaksLine(QChar character)
{
    return character.isSpace() && character.decompositionTag() != QChar::NoBreak;
}

// Returns true iff `text` holds more than longestRun characters in a row
// without a breakable blank or a line break.
bool holdsLongRun(const QString &text)
{
    if (text.size() <= longestRun)
        return false;
    int run = 0;
    for (const QChar character : text) {
        run = breaksLine(character) ? 0 : run + 1;
        if (run > longestRun)
            return true;
    }
    return false;
}

// Returns true iff a block from `block` up to `end` (exclusive; an invalid
// block for the document's end) holds a long run.
bool holdsLongRun(QTextBlock block, const QTextBlock &end)
{
    for (; block.isValid() && block != end; block = block.next()) {
        if (block.length() > longestRun && holdsLongRun(block.text()))
            return true;
    }
    return false;
}

void setWrapAnywhere(QPlainTextEdit *editor, bool anywhere)
{
    const QTextOption::WrapMode mode =
        anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Every change of the mode lays the document out again.
    if (editor->wordWrapMode() != mode)
        editor->setWordWrapMode(mode);
}

} // namespace

void wrapLongWords(QPlainTextEdit *editor)
{
    setWrapAnywhere(editor, false);
    QTextDocument *document = editor->document();
    QObject::connect(document, &QTextDocument::contentsChange, editor, [editor, document](int from, int, int added) {
        // An empty document wraps alike in either mode. setPlainText empties
        // the document before it inserts the text, which setWrappedText has
        // chosen the mode for: switching here would lay that text out twice.
        if (document->isEmpty())
            return;
        // A change adds a long run only where it happened; whether the last
        // one went takes a look at the whole document.
        if (editor->wordWrapMode() == QTextOption::WrapAnywhere)
            setWrapAnywhere(editor, holdsLongRun(document->begin(), QTextBlock()));
        else if (holdsLongRun(document->findBlock(from), document->findBlock(from + added).next()))
            setWrapAnywhere(editor, true);
    });
}

void setWrappedText(QPlainTextEdit *editor, const QString &text)
{
    setWrapAnywhere(editor, holdsLongRun(text));
    editor->setPlainText(text);
}
