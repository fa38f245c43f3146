// CategoryEdit: the annotation editor of one annotated type in a letter's
// form. It steps through the type's annotations with a slider or by links in
// the letter's text view, paints them into that view, edits the current
// one's comment text in the form's language, its punctuation option, its
// range (from a selection in the view) and deletes it; new annotations come
// from a selection too. Every change goes straight into the store's values
// and is announced by `edited`, which the form answers by marking itself
// unsaved.
//
// Invariants: the current annotation is the item at the slider's value;
// after every change of the items (which re-sorts them) the view and the
// editor show the item at the slider, so the editor's text always belongs to
// the current annotation; the editor is enabled exactly while there is one.
// The punctuation box and the delete button show from one annotation on,
// the slider from two.
#pragma once

#include "annotations/categoryannotations.h"

#include <QByteArray>
#include <QTextCharFormat>
#include <QWidget>

#include <functional>

struct EditorContext;
class ContentEdit;
class LineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QUrl;
class TextEdit;

class CategoryEdit : public QWidget
{
    Q_OBJECT

public:
    // `category` is the annotated-type position + 1; `key` is the letter's
    // text-metadata key in the form's language (letter id and language).
    // Nothing is painted yet.
    CategoryEdit(EditorContext *context, ContentEdit *contentEdit, CategoryAnnotations::Content *content,
                 int category, const QByteArray &key);

    const CategoryAnnotations &annotations() const { return items; }
    // The position of the current annotation; -1 when there is none.
    int current() const;
    // The comment editor: a LineEdit for references, a TextEdit for comments.
    QWidget *commentEditor() const { return editor; }

    // Makes the first annotation current and repaints the text view; the
    // form calls it when this tab becomes current.
    void resetSlider();
    // Takes the letter's annotations of this category afresh when another
    // form of the letter changed them. The current annotation stays current
    // while it exists, its editor untouched; one that is gone gives way to
    // the one at its place (the last when it was the last), so no text can be
    // typed for it. Repaints the text view only when `painted`, that is when
    // this tab is the one the view shows. Writes nothing.
    void reloadAnnotations(bool painted);
    // Runs the text view's context menu with "Add Annotation" and "Change
    // Annotation" at `pos`, a position in the view's viewport.
    void contextMenu(const QPoint &pos);

signals:
    // Emitted after every write into the store.
    void edited();

public slots:
    void anchorClicked(const QUrl &link);
    void valueChanged(int value);
    void annotChanged();
    void deleteComment();
    void puncOptionChanged(int state);

private:
    enum class MenuChoice { None, Add, Change };

    MenuChoice runMenu(const QPoint &pos);
    void addAnnotation(const AnnotationRange &range);
    void changeAnnotation(const AnnotationRange &range);
    // Puts the slider at `index` (clamped to its range) without a signal
    // and shows the annotation there.
    void moveTo(int index);
    // Sets the slider's range to the items and its value to `index`
    // (clamped), without a signal.
    void placeSlider(int index);
    // Repaints the view and shows the annotation at `index`. Throws on a
    // store that does not follow the schema.
    void show(int index);
    // Repaints the view with the annotation at `index`, when valid, as the
    // current one.
    void paint(int index);
    // Shows the tools and the option of the annotation at `index` and
    // enables the editor iff there is one; `withText` loads its comment text
    // into the editor too. Throws as show does.
    void showAnnotation(int index, bool withText);
    // Shows the punctuation box and the delete button iff there is an
    // annotation, the slider iff there are two or more.
    void updateTools();
    QStringList editorLines() const;
    void setEditorText(const QString &text);
    // Runs `action`; an Exception it raises is logged in the context of
    // `function` and shown in the status bar.
    void runReporting(const char *function, const std::function<void()> &action);

    EditorContext *context;
    QByteArray key;
    CategoryAnnotations items;
    ContentEdit *contentEdit;
    LineEdit *lineEditor = nullptr; // exactly one of the two editors exists
    TextEdit *textEditor = nullptr;
    QWidget *editor;
    QSlider *slider;
    QLabel *label;
    QCheckBox *puncBox;
    QPushButton *deleteButton;
    QTextCharFormat commentFormat;
    QTextCharFormat currentFormat;
};
