/*
 * Lays out a scroll area with one labelled editor per property row and connects each editor to the
 * form's markUnsaved. The text editors are created, connected and then loaded from the store,
 * while an option editor receives its key and enumeration and gets no load call here. Cleanup
 * rests on Qt's parent chain: the page owns the area, the area its inner widget, and that widget
 * the editors.
 */
#include "forms/propertyrowsarea.h"

#include "edition/editorcontext.h"
#include "edition/iconcache.h"
#include "editors/lineedit.h"
#include "editors/optionedit.h"
#include "editors/textedit.h"
#include "forms/editform.h"
#include "forms/propertyrows.h"
#include "frontend.h"
#include "values_v1_0.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>

using spec::v1_0::anon_value::value_TextLine;
using spec::v1_0::anon_value::value_TextMultiline;

namespace {

QWidget *lineEditor(EditorContext *context, EditForm *form, const QByteArray &key, QWidget *parent)
{
    auto *editor = new LineEdit(context, key, parent);
    QObject::connect(editor, &LineEdit::edited, form, &EditForm::markUnsaved);
    SyncFrontend *frontend = context->frontend;
    // With `false` a missing value stays missing and the editor simply starts empty.
    if (auto *value = frontend->typedValue<value_TextLine>(key, false))
        editor->loadText(value->text);
    return editor;
}

QWidget *multilineEditor(EditorContext *context, EditForm *form, const QByteArray &key, QWidget *parent)
{
    auto *editor = new TextEdit(context, key, parent);
    QObject::connect(editor, &TextEdit::edited, form, &EditForm::markUnsaved);
    SyncFrontend *frontend = context->frontend;
    // The store keeps a list of lines, the editor one text: the lines "a", "" and "b" load as
    // "a\n\nb", so empty lines survive. The connection above already exists, but loadText does not
    // count as an edit.
    if (auto *value = frontend->typedValue<value_TextMultiline>(key, false))
        editor->loadText(value->text.join(QLatin1Char('\n')));
    return editor;
}

// Returns the editor and its enlarge button side by side.
QLayout *withEnlargeButton(QWidget *editor, QWidget *buttonParent)
{
    auto *button = new QPushButton(buttonParent);
    button->setIcon(IconCache::icon(QStringLiteral(":/images/magnifier_icon.svg")));
    // The editor arrives as a plain QWidget, which has no enlarge(), so the slot is looked up by
    // name at run time. An editor passed here must declare enlarge() as a slot, or the button does
    // nothing but log a warning at connection.
    QObject::connect(button, SIGNAL(clicked()), editor, SLOT(enlarge()));
    // Created without a parent; the form layout adopts it when the caller passes it to addRow.
    auto *row = new QHBoxLayout;
    row->addWidget(editor);
    row->addWidget(button);
    return row;
}

} // namespace

QScrollArea *buildPropertyRowsArea(EditorContext *context, EditForm *form, const KeyEditor &objectKey, QWidget *page)
{
    auto *area = new QScrollArea(page);
    area->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *innerLayout = new QHBoxLayout(inner);
    auto *rows = new QFormLayout;
    // Everything has its owner before the first row is loaded, so a value of
    // the wrong class leaves nothing behind.
    innerLayout->addLayout(rows);
    area->setWidget(inner);
    for (const PropertyRow &row : propertyRows(objectKey)) {
        switch (row.kind) {
        case PropertyRow::Kind::Line:
            rows->addRow(row.label, withEnlargeButton(lineEditor(context, form, row.key, inner), inner));
            break;
        case PropertyRow::Kind::Multiline:
            rows->addRow(row.label, withEnlargeButton(multilineEditor(context, form, row.key, inner), inner));
            break;
        case PropertyRow::Kind::Option: {
            // The key has no language here, so the forms of both languages edit the same value. A
            // choice needs no larger window, hence no enlarge button.
            auto *editor = new OptionEdit(context, row.key, row.optionType, inner);
            QObject::connect(editor, &OptionEdit::edited, form, &EditForm::markUnsaved);
            rows->addRow(row.label, editor);
            break;
        }
        }
    }
    return area;
}
