// What every context menu of the tree shares: the menu frame (a parentless
// QMenu run at the click's screen position and deleted afterwards), the
// questions it asks, and where its outcome is reported: the host's status
// bar (see showReport). The operations themselves are the store actions of
// treeactions.h; the items only choose the texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct EditorContext;
class BaseItem;
class ObjectItem;
class QPoint;

namespace spec {
struct KeyDecl;
} // namespace spec

namespace treeediting {

// Shows a menu of `entries` at `globalPos`. Returns the index of the chosen
// entry, -1 when the menu was dismissed.
int execMenu(const QPoint &globalPos, const QStringList &entries);

// Runs `attempt`, which returns the notice of a refusal (empty when it did
// its work or stopped without a word), and shows that notice, or an
// Exception it raised as `failurePrefix` and its message, in the status bar.
// Returns what it showed, empty when nothing.
QString attemptReporting(EditorContext *context, const QString &failurePrefix,
                         const std::function<QString()> &attempt);

// Runs `action`; an Exception it raises is shown as `failurePrefix` and its
// message. Returns true iff it raised none.
bool runReporting(EditorContext *context, const QString &failurePrefix, const std::function<void()> &action);

// Asks for the name of an object in a dialog over the tree of `item`, first
// offering `initial`, and hands its simplified form to `attempt` as
// attemptReporting runs it, until a name is not refused or the user cancels
// or types only blanks. A name whose file name would be too long is refused
// before `attempt`. A refused name is offered again as typed, with the
// refusal above "Name:", so that no typed name is lost.
void askName(BaseItem *item, const QString &title, const QString &initial, const QString &failurePrefix,
             const std::function<QString(const QString &name)> &attempt);

// Returns the question before deleting the `word` ("Person", "Letter")
// shown as `title`: it names what goes, so that a slip between similar
// names is seen before it is too late.
QString deleteQuestion(const QString &word, const QString &title);

// Asks `text` with Ok and Cancel, Cancel the default. Returns true iff Ok.
bool confirm(const QString &title, const QString &text);

// The add entry of a category root or group: asks for the name, refuses one
// in use with "<noticeWord> "<name>" already exists", stores and commits the
// object under the class key that `prefix` and the name give, and lets
// `makeItem` append its item to `parent`, then moves it to its sorted place.
// A refused name, the store's failure included, is asked for again (askName).
void addObject(BaseItem *parent, const QString &title, const QString &noticeWord, const QByteArray &prefix,
               const spec::KeyDecl *classDecl,
               const std::function<void(const QByteArray &key, quint64 id)> &makeItem);

// Renames the object of `item` to `name` (simplified, not empty): re-keys
// its reference in the store, then retitles the item, its open forms and its
// completer row and puts the item and the row in their sorted places.
// Throws the store's Exception when the name is in use or the new file
// cannot be written; nothing else has changed then.
void renameObjectTo(ObjectItem *item, const QString &name);

// The rename and delete entries of an object item, with `word` naming its
// kind ("Person", or the type label of a typed object). A refused rename is
// asked for again (askName).
void objectMenu(ObjectItem *item, const QPoint &globalPos, const QString &word);

} // namespace treeediting
