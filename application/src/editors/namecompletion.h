// NameCompletion: what the line and the multi-line editor share of the one
// name completer of the editing context. Every editor of every form is
// connected to that completer; only the editor that is the completer's
// widget (the one that last got the focus) takes a chosen completion.
#pragma once

#include <QRect>
#include <QString>

class QCompleter;
class QKeyEvent;

namespace NameCompletion {

// Returns true iff the popup is visible and `event` is one of the keys the
// popup handles itself (Return, Enter, Escape, Tab, Backtab).
bool popupTakes(const QCompleter *completer, const QKeyEvent *event);
// Returns true iff `event` asks for completion (Ctrl+Space).
bool isRequest(const QKeyEvent *event);
// Returns the word of `text` that ends at `position`, the prefix to
// complete: the letters, digits and marks right before `position`; empty
// after a blank, after punctuation and at the start.
QString prefixBefore(const QString &text, int position);
// Shows the popup for `prefix` below `cursorRect`; an empty prefix shows nothing.
void complete(QCompleter *completer, const QString &prefix, const QRect &cursorRect);
// Returns the part of `completion` after the completer's prefix: what an
// editor inserts at its cursor. Empty when nothing follows the prefix.
QString tail(const QCompleter *completer, const QString &completion);
// Hides the popup when it is shown.
void hidePopup(QCompleter *completer);

} // namespace NameCompletion
