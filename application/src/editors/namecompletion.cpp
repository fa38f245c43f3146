#include "editors/namecompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>

namespace NameCompletion {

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

bool isRequest(const QKeyEvent *event)
{
    return (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Space;
}

QString prefixBefore(const QString &text, int position)
{
    int start = position;
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1).isMark()))
        --start;
    return text.mid(start, position - start);
}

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
