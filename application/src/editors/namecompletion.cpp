#include "editors/namecompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

// Returns true iff the popup is visible and `event` is one of the keys the
// popup handles itself.
bool popupTakes(const QCompleter *completer, const QKeyEvent *event)
{
    if (!completer || !completer->popup()->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Returns true iff `event` asks for completion (Ctrl+Space).
bool isRequest(const QKeyEvent *event)
{
    return (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Space;
}

// Shows the popup for `prefix` below `cursorRect`; an empty prefix shows nothing.
void complete(QCompleter *completer, const QString &prefix, const QRect &cursorRect)
{
    if (!completer || prefix.isEmpty())
        return;
    QAbstractItemView *popup = completer->popup();
    if (prefix != completer->completionPrefix()) {
        completer->setCompletionPrefix(prefix);
        popup->setCurrentIndex(completer->completionModel()->index(0, 0));
    }
    QRect rect = cursorRect;
    rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    completer->complete(rect);
}

} // namespace

namespace NameCompletion {

QString prefixBefore(const QString &text, int position)
{
    int start = position;
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1).isMark()))
        --start;
    return text.mid(start, position - start);
}

void attach(QCompleter *completer, QWidget *editor)
{
    if (completer)
        completer->setWidget(editor);
}

bool takeKey(QCompleter *completer, QWidget *editor, QKeyEvent *event, const std::function<QString()> &prefix,
             const QRect &cursorRect)
{
    if (popupTakes(completer, event)) {
        event->ignore();
        return true;
    }
    if (!isRequest(event))
        return false;
    attach(completer, editor);
    complete(completer, prefix(), cursorRect);
    return true;
}

QString tail(const QCompleter *completer, const QString &completion)
{
    const int extra = completion.length() - completer->completionPrefix().length();
    // QString::right gives the whole string for a negative count.
    return extra > 0 ? completion.right(extra) : QString();
}

void hidePopup(QCompleter *completer)
{
    if (completer && completer->popup()->isVisible())
        completer->popup()->hide();
}

} // namespace NameCompletion
