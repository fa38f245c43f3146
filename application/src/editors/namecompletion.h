// NameCompletion: what the line and the multi-line editor share of the one
// name completer of the editing context. Every editor of every form is
// connected to that completer; only the editor that is the completer's
// widget (the one that last got the focus) takes a chosen completion.
#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QCompleter;
class QKeyEvent;
class QWidget;

namespace NameCompletion {

// Makes `editor` the completer's widget, as an editor that gets the focus does.
void attach(QCompleter *completer, QWidget *editor);
// Answers the keys of completion for `editor`. Returns true iff `event` is
// one of them: a key the visible popup handles itself (Return, Enter,
// Escape, Tab, Backtab), which is ignored so that the popup gets it, or a
// request (Ctrl+Space), which shows the popup for `prefix()` below
// `cursorRect`. The editor handles every other key itself.
bool takeKey(QCompleter *completer, QWidget *editor, QKeyEvent *event, const std::function<QString()> &prefix,
             const QRect &cursorRect);
// Returns the word of `text` that ends at `position`, the prefix to
// complete: the letters, digits and marks right before `position`; empty
// after a blank, after punctuation and at the start.
QString prefixBefore(const QString &text, int position);
// Returns the part of `completion` after the completer's prefix: what an
// editor inserts at its cursor. Empty when nothing follows the prefix.
QString tail(const QCompleter *completer, const QString &completion);
// Hides the popup when it is shown.
void hidePopup(QCompleter *completer);

} // namespace NameCompletion
