/*
 * Connects the slider, the punctuation box, the comment editor and the letter's text view to one
 * category's annotations. User input arrives in slots, which change the items or the store and
 * then emit `edited`. Whatever alters the current position ends in a repaint of the view followed
 * by a refresh of the tools and the editor. Widgets set by the code itself have their signals
 * blocked, so that showing an annotation is not taken for an edit. Work that may throw runs
 * through runReporting.
 */
#include "annotations/categoryedit.h"

#include "annotations/annotationlink.h"
#include "annotations/annotationpainter.h"
#include "annotations/commenttexts.h"
#include "annotations/contentedit.h"
#include "annotations/puncoption.h"
#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "edition/formerrors.h"
#include "editors/lineedit.h"
#include "editors/textedit.h"
#include "editors/trimlines.h"
#include "frontend.h"
#include "spec_v1_0.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const int noSelectionMilliseconds = 2000;

} // namespace

CategoryEdit::CategoryEdit(EditorContext *context, ContentEdit *contentEdit, CategoryAnnotations::Content *content,
                           int category, const QByteArray &key)
    : context(context), key(key), items(content, category), contentEdit(contentEdit)
{
    commentFormat.setForeground(QBrush(Qt::red, Qt::SolidPattern));
    commentFormat.setFontWeight(QFont::Normal);
    commentFormat.setFontItalic(true);
    // Italic is not set here: merged over the comment format, this one turns the weight to bold
    // and keeps the italic and the link.
    currentFormat.setForeground(QBrush(Qt::red, Qt::SolidPattern));
    currentFormat.setFontWeight(QFont::Bold);

    auto *layout = new QVBoxLayout(this);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setMinimum(0);
    // With no annotations the maximum is -1, which pulls the minimum and the value down to -1 too,
    // so current() finds no valid index.
    slider->setMaximum(items.count() - 1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    // Connected only after the range is set, so building the slider paints nothing.
    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(valueChanged(int)));
    layout->addWidget(slider);

    auto *row = new QHBoxLayout;
    puncBox = new QCheckBox(QStringLiteral("Include Punctuation"), this);
    puncBox->setTristate(true);
    puncBox->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator {width: 14px; height: 14px;} "
        "QCheckBox::indicator:indeterminate {image: url(:/images/checkbox_indeterminate.png);}"));
    connect(puncBox, SIGNAL(stateChanged(int)), this, SLOT(puncOptionChanged(int)));
    row->addWidget(puncBox);
    label = new QLabel(this);
    row->addWidget(label);
    row->addStretch();
    deleteButton = new QPushButton(QStringLiteral("delete"), this);
    connect(deleteButton, SIGNAL(clicked(bool)), this, SLOT(deleteComment()));
    row->addWidget(deleteButton);
    layout->addLayout(row);
    // Can run before the editor exists, because it touches only the slider, the box and the
    // button.
    updateTools();

    // The schema decides the editor: a single line for text-line values, a multi-line one for the
    // rest.
    if (commentValueType(category) == &spec::v1_0::valueType_TextLine) {
        lineEditor = new LineEdit(context, this);
        connect(lineEditor, SIGNAL(textEdited(QString)), this, SLOT(annotChanged()));
        editor = lineEditor;
        layout->addWidget(lineEditor);
        layout->addStretch();
    } else {
        textEditor = new TextEdit(context, this);
        connect(textEditor, SIGNAL(textChanged()), this, SLOT(annotChanged()));
        editor = textEditor;
        layout->addWidget(textEditor, 1);
    }
    // Stays disabled until showAnnotation finds a valid annotation, so nothing can be typed
    // without one.
    editor->setEnabled(false);
    connect(contentEdit, SIGNAL(anchorClicked(QUrl)), this, SLOT(anchorClicked(QUrl)));
}

int CategoryEdit::current() const
{
    const int value = slider->value();
    return items.isValidIndex(value) ? value : -1;
}

void CategoryEdit::resetSlider()
{
    moveTo(0);
}

void CategoryEdit::valueChanged(int value)
{
    runReporting(Q_FUNC_INFO, [this, value] { show(value); });
}

void CategoryEdit::show(int index)
{
    // Painting comes first, so the view is already up to date if reading the comment text throws.
    paint(index);
    showAnnotation(index, true);
}

void CategoryEdit::paint(int index)
{
    const CategoryFormats formats{&contentEdit->plainFormat(), &commentFormat, &currentFormat};
    paintCategory(contentEdit->document(), contentEdit->textIndex(), items.items(), items.category(), formats,
                  items.isValidIndex(index) ? index : -1);
}

void CategoryEdit::showAnnotation(int index, bool withText)
{
    const bool valid = items.isValidIndex(index);
    updateTools();
    editor->setEnabled(valid);
    if (!valid)
        return;
    const CommentItem &item = items.at(index);
    const QString text = withText ? commentText(context->frontend, commentKey(key, item.id)) : QString();
    // Without the two blockers, loading the text could run annotChanged and setting the box
    // puncOptionChanged, which would write to the store and announce an edit the user never made.
    const QSignalBlocker editorBlocker(editor);
    const QSignalBlocker boxBlocker(puncBox);
    puncBox->setCheckState(Qt::CheckState(checkStateOfPunc(item.punc)));
    if (withText)
        setEditorText(text);
}

void CategoryEdit::moveTo(int index)
{
    placeSlider(index);
    // Shown by hand because the slider's signal was blocked, and because an unchanged value would
    // send none even though another annotation may now stand there. Reading the value back picks
    // up the clamping.
    show(slider->value());
}

void CategoryEdit::placeSlider(int index)
{
    const QSignalBlocker blocker(slider);
    // The minimum first: a slider left at -1 to -1 by an empty category
    // comes back to 0.
    slider->setMinimum(0);
    // With three items the maximum is 2, so an index of 5 ends up as 2; with none, both bounds
    // become -1.
    slider->setMaximum(items.count() - 1);
    slider->setValue(index);
}

void CategoryEdit::reloadAnnotations(bool painted)
{
    // Position and id are noted before the reload, since afterwards the same position may hold a
    // different annotation.
    const int before = current();
    const quint32 id = before >= 0 ? items.at(before).id : 0;
    if (!items.reload())
        return;
    // Looks the annotation up by id, so it stays current even when its range moved it to another
    // place.
    const int kept = before >= 0 ? items.indexOf(id) : -1;
    if (kept < 0) {
        // The editor's text belongs to an annotation that is gone.
        const QSignalBlocker blocker(editor);
        setEditorText(QString());
    }
    // If the last of three is gone, `before` is 2 and the new maximum 1, so the slider lands on 1.
    // If there was none before, -1 is raised to 0, the first of any new ones.
    placeSlider(kept >= 0 ? kept : before);
    runReporting(Q_FUNC_INFO, [this, painted, kept] {
        if (painted)
            paint(slider->value());
        // The text of an annotation that stays is what the user typed, and
        // the store holds it already (trimmed): reloading it would only move
        // the cursor and drop a blank typed last.
        showAnnotation(slider->value(), kept < 0);
    });
}

void CategoryEdit::anchorClicked(const QUrl &link)
{
    int category = 0;
    int index = 0;
    // Links carrying another category's number are ignored. Setting the slider emits valueChanged,
    // which repaints and loads the text; clicking the current annotation's link changes no value
    // and so does nothing.
    if (parseAnnotationLink(link, &category, &index) && category == items.category())
        slider->setValue(index);
}

void CategoryEdit::annotChanged()
{
    const int index = current();
    if (index < 0)
        return;
    // The text is stored under the annotation's id, not its position, so re-sorting never detaches
    // a comment from its annotation.
    const quint32 id = items.at(index).id;
    runReporting(Q_FUNC_INFO, [this, id] {
        if (storeTrimmedLines(context->frontend, commentKey(key, id), editorLines()))
            emit edited();
    });
}

void CategoryEdit::puncOptionChanged(int state)
{
    // Without a current annotation the index is -1, setPunc returns 0 and no edit is announced.
    if (items.setPunc(current(), puncOfCheckState(state)) > 0)
        emit edited();
}

void CategoryEdit::deleteComment()
{
    const int index = current();
    // The comment texts stay in the store; emptying the editor must not
    // write over the deleted annotation's text.
    if (!items.remove(index))
        return;
    {
        const QSignalBlocker blocker(editor);
        setEditorText(QString());
    }
    // As the slider clamps before stepping back, deleting the last
    // annotation shows the one two places before it.
    const int clamped = std::min(index, items.count() - 1);
    // Deleting position 3 of four leaves three: `clamped` is 2 and position 1 is shown. Deleting
    // position 1 of four shows position 0. Deleting the only one gives -1, raised to 0 here, and
    // the empty slider then clamps it back to -1, which disables the editor.
    runReporting(Q_FUNC_INFO, [this, clamped] { moveTo(std::max(clamped - 1, 0)); });
    // Emitted even if showing the next annotation raised an Exception, because the record is
    // already removed.
    emit edited();
}

void CategoryEdit::contextMenu(const QPoint &pos)
{
    const MenuChoice choice = runMenu(pos);
    if (choice == MenuChoice::None)
        return;
    const QTextCursor cursor = contentEdit->textCursor();
    AnnotationRange range;
    // White space alone selects no word, just as no selection does.
    if (!rangeOfSelection(contentEdit->textIndex(), cursor.selectionStart(), cursor.selectionEnd(), &range)) {
        // The host may be null, in which case the choice is dropped without a message.
        if (context->host)
            context->host->showStatus(QStringLiteral("Select some text to markup first"), noSelectionMilliseconds);
        return;
    }
    runReporting(Q_FUNC_INFO, [this, choice, range] {
        if (choice == MenuChoice::Add)
            addAnnotation(range);
        else
            changeAnnotation(range);
    });
}

CategoryEdit::MenuChoice CategoryEdit::runMenu(const QPoint &pos)
{
    // The request comes in viewport coordinates; the standard menu looks for
    // a link under the point in document coordinates.
    const QPoint documentPos(pos.x() + contentEdit->horizontalScrollBar()->value(),
                             pos.y() + contentEdit->verticalScrollBar()->value());
    // The caller owns this menu, hence the delete below.
    QMenu *menu = contentEdit->createStandardContextMenu(documentPos);
    menu->addSeparator();
    QAction *add = menu->addAction(QStringLiteral("Add Annotation"));
    QAction *change = menu->addAction(QStringLiteral("Change Annotation"));
    QAction *chosen = menu->exec(contentEdit->viewport()->mapToGlobal(pos));
    delete menu;
    // Only the pointers are compared, as the actions died with the menu. A dismissed menu gives
    // null, and a standard entry such as copy matches neither, so both end as None.
    if (chosen && chosen == add)
        return MenuChoice::Add;
    if (chosen && chosen == change)
        return MenuChoice::Change;
    return MenuChoice::None;
}

void CategoryEdit::addAnnotation(const AnnotationRange &range)
{
    SyncFrontend *store = context->frontend;
    // An id of 0 means none was acquired; the method then leaves before anything is added.
    const quint64 id = store->acquireId(&spec::v1_0::declType_ObjectId);
    if (id == 0)
        return;
    // Fails on a key of another kind before anything changes.
    commentKey(key, quint32(id));
    moveTo(items.add(range, quint32(id)));
    emit edited();
}

void CategoryEdit::changeAnnotation(const AnnotationRange &range)
{
    int recordsChanged = 0;
    // With no current annotation current() is -1, which changeRange answers with -1.
    const int index = items.changeRange(current(), range, &recordsChanged);
    if (index < 0)
        return;
    // The new range may have moved the annotation in the order, so the slider follows it to its
    // new position and the view is repainted.
    moveTo(index);
    // The item can move while no record carries its id any more; the content is then unchanged and
    // nothing is announced.
    if (recordsChanged > 0)
        emit edited();
}

void CategoryEdit::updateTools()
{
    // One annotation needs no slider, but can still be given its
    // punctuation and deleted.
    slider->setVisible(items.count() >= 2);
    puncBox->setVisible(items.count() >= 1);
    deleteButton->setVisible(items.count() >= 1);
}

QStringList CategoryEdit::editorLines() const
{
    if (textEditor)
        return textEditor->lines();
    // Gives the same shape as the other editor, a list of lines; an empty text becomes one empty
    // line.
    return lineEditor->text().split(QLatin1Char('\n'));
}

void CategoryEdit::setEditorText(const QString &text)
{
    if (textEditor)
        textEditor->loadText(text);
    else
        lineEditor->loadText(text);
}

void CategoryEdit::runReporting(const char *function, const std::function<void()> &action)
{
    // Control returns to the caller after a reported Exception, so statements behind a
    // runReporting call still run.
    runReportingFormError(context, function, QStringLiteral("Error annotating: "), action);
}
