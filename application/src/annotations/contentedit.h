// ContentEdit: the read-only view of a letter's text in the letter's form,
// and the owner of the text's word index, through which the annotation
// editors map between characters and (paragraph, word) numbers and paint
// their annotations into this view's document.
//
// Invariants: the index is built once from the content lines joined with
// "\n" and never changes; the document always shows exactly the index's
// text, a carriage return as its symbol (one character for one, as the
// document would break the line there), so document positions are index
// positions; when the view loses the focus it writes back the index's
// lines, trimmed only of blanks and tabs at their ends, so the stored text
// numbers every word as the view does and no annotation moves. The
// write-back never marks the form unsaved.
#pragma once

#include "textindex.h"

#include <QByteArray>
#include <QTextBrowser>
#include <QTextCharFormat>

struct EditorContext;
class AnchorNoFocus;

namespace spec {
namespace v1_0 {
namespace anon_value {
class value_TextAnnotated;
} // namespace anon_value
} // namespace v1_0
} // namespace spec

class ContentEdit : public QTextBrowser
{
    Q_OBJECT

public:
    // Shows `content`'s lines; `key` is the letter's text-content key, whose
    // value the write-back looks up each time. `editForm` becomes the parent.
    ContentEdit(EditorContext *context, const QByteArray &key,
                const spec::v1_0::anon_value::value_TextAnnotated *content, QWidget *editForm);
    ~ContentEdit() override;

    const TextIndex &textIndex() const { return index; }
    // Black, normal weight, upright: the text without any annotation.
    const QTextCharFormat &plainFormat() const { return plain; }

    // Removes every highlight and link and shows the index's text again.
    void reload() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void finished();

private:
    EditorContext *context;
    QByteArray key;
    QTextCharFormat plain;
    TextIndex index;
    AnchorNoFocus *anchorStyle;
};
