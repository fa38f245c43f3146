// EditForm: the form of one object in one language, one page of the central
// widget's tabs. Built from the schema tables: for the six object kinds a
// scrollable list of property rows (see PropertyRow), for a letter side tabs
// with its translation and its metadata under the place of its annotated
// text. Its editors write into the store at once and announce it by their
// `edited` signal, which the form connects to markUnsaved; the form saves
// its object by committing the object's own key.
//
// Invariants: `unsaved` is true from the first write of any of its editors
// until the next successful commit. A form holds no list of its editors:
// they are Qt children of its widgets and go with it. Destroying a form
// saves nothing; whoever must save calls commitChanges first.
#pragma once

#include "edition/committableform.h"
#include "enums_v1_0.h"

#include <QByteArray>
#include <QWidget>

struct EditorContext;
class ContentEdit;
class DataItem;
class KeyEditor;
class MetadataEditForm;
class QSplitter;
class QTabWidget;
class TranslationEditForm;

namespace spec {
namespace v1_0 {
namespace anon_value {
class value_TextAnnotated;
} // namespace anon_value
} // namespace v1_0
} // namespace spec

class EditForm : public QWidget, public CommittableForm
{
    Q_OBJECT

public:
    // Builds the form of `dataItem` in `language`, a child of the context's
    // tab widget; the caller adds it as a tab. Throws FrontendException
    // "invalid value type requested" when a stored value does not fit its
    // editor. Opening creates no value but a person's unset sex and a
    // letter's empty translation in `language`.
    EditForm(EditorContext *context, DataItem *dataItem, curspec::LanguageId language);

    // Marks the form unsaved and switches the save-state indicator.
    void markUnsaved();
    // When the form is unsaved, commits the object's own key (its class key,
    // or the letter's key), which writes its files. A failure is logged and
    // shown in the main window's status bar; the form then stays unsaved.
    void commitChanges() override;
    bool isUnsaved() const override { return unsaved; }
    QString saveFailure() const override { return unsaved ? lastSaveFailure : QString(); }
    FormKey formKey() const override;
    // Takes the letter's annotations afresh in every annotation tab, for the
    // changes another form of the letter made (that form and this one edit
    // the same records); the central widget calls it when this form becomes
    // the current tab. Writes nothing; nothing happens for other kinds.
    void reloadAnnotations();

    // The letter's splitter: the annotated text view goes above `categoryTabs`.
    // Null for every other kind, and for a letter without content.
    QSplitter *letterSplitter() const { return splitter; }

    DataItem *const dataItem;
    const curspec::LanguageId language;

public slots:
    void tabChanged(int index);
    void annContextMenu(const QPoint &point);

private:
    void buildObjectForm(const KeyEditor &objectKey);
    void buildLetterForm();
    // The letter's annotated text view and its annotation editors: the view
    // goes into `splitter` above `categoryTabs` (index 0), one annotation
    // tab per annotated type after "Metadata".
    void addAnnotatedText(spec::v1_0::anon_value::value_TextAnnotated *content, const QByteArray &contentKey,
                          const QByteArray &metadataKey);

    EditorContext *context;
    MetadataEditForm *metadataForm = nullptr;
    TranslationEditForm *translationForm = nullptr;
    ContentEdit *contentEdit = nullptr;
    QTabWidget *categoryTabs = nullptr;
    QSplitter *splitter = nullptr;
    bool unsaved = false;
    // The store's message of this form's last failed save; its status-bar
    // report stays until the next message or the next save that succeeds.
    QString lastSaveFailure;
};
