/*
 * Builds the page of one object from its schema declaration and tracks whether its edits still
 * wait to be committed. The constructor picks a list of property rows or the letter layout; the
 * latter sets up the splitter and side tabs first and then fills in the annotated text and its
 * annotation tabs. An editor's `edited` signal ends in markUnsaved, and commitChanges clears that
 * mark only when the commit succeeds. The slots and reloadAnnotations recognise annotation tabs by
 * casting the tab's widget, so the order of the tabs can change without breaking them.
 */
#include "forms/editform.h"

#include "annotations/categoryedit.h"
#include "annotations/contentedit.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "edition/formerrors.h"
#include "edition/savestateindicator.h"
#include "forms/customtabstyle.h"
#include "forms/metadataeditform.h"
#include "forms/propertyrowsarea.h"
#include "forms/translationeditform.h"
#include "frontend.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"
#include "tree/dataitem.h"
#include "values_v1_0.h"

#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

using spec::v1_0::anon_value::value_TextAnnotated;

namespace {

// The declarations whose forms are lists of property rows.
bool isObjectDecl(const spec::KeyDecl *decl)
{
    return spec::v1_0::categoryOfObject(decl) != nullptr;
}

// What a failed save's report starts with.
QString savingPrefix() { return QStringLiteral("Error saving: "); }

} // namespace

// Any declaration other than the object kinds and the letter leaves the page with an empty layout.
EditForm::EditForm(EditorContext *context, DataItem *dataItem, curspec::LanguageId language)
    : QWidget(context->tabWidget), dataItem(dataItem), language(language), context(context)
{
    resize(916, 644);
    new QVBoxLayout(this);
    const spec::KeyDecl *decl = dataItem->objectDecl;
    if (isObjectDecl(decl)) {
        // Property 0 is a placeholder: propertyRows overwrites it with position + 1 for each row,
        // so real properties start at 1.
        const QByteArray key = spec::v1_0::propertyKey(decl, dataItem->id, 0, spec::v1_0::languageKeyValue(language));
        buildObjectForm(KeyEditor(context->frontend->metaSpec, key));
    } else if (decl == &spec::v1_0::keyDecl_TextLetter) {
        buildLetterForm();
    }
}

// The language is part of the key because the same object can be open in two forms at once, one
// per language.
FormKey EditForm::formKey() const
{
    return FormKey{dataItem->id, int(language)};
}

void EditForm::buildObjectForm(const KeyEditor &objectKey)
{
    layout()->addWidget(buildPropertyRowsArea(context, this, objectKey, this));
}

void EditForm::buildLetterForm()
{
    SyncFrontend *frontend = context->frontend;
    const QByteArray contentKey = spec::v1_0::contentKey(dataItem->id);
    // With `false` a missing content is not created. The early return then leaves `splitter`,
    // `categoryTabs` and `contentEdit` null, which is why reloadAnnotations and annContextMenu
    // test for null.
    auto *content = frontend->typedValue<value_TextAnnotated>(contentKey, false);
    if (!content)
        return;

    splitter = new QSplitter(Qt::Vertical, this);
    layout()->addWidget(splitter);
    categoryTabs = new QTabWidget(this);
    categoryTabs->setTabPosition(QTabWidget::West);
    // QWidget::setStyle takes no ownership, so the shared style can serve the tab bars of several
    // forms.
    categoryTabs->tabBar()->setStyle(CustomTabStyle::shared());
    categoryTabs->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { font-size: 13px; height: 170%; width: 30px;} QTabBar::tab:selected { font-weight: bold; }"));
    splitter->addWidget(categoryTabs);

    const quint64 languageValue = spec::v1_0::languageKeyValue(language);
    translationForm = new TranslationEditForm(context, spec::v1_0::translationKey(dataItem->id, languageValue), this);
    categoryTabs->addTab(translationForm, QStringLiteral("Translation"));

    const QByteArray metadataKey =
        spec::v1_0::propertyKey(&spec::v1_0::keyDecl_TextMetadata, dataItem->id, 0, languageValue);
    metadataForm = new MetadataEditForm(context, metadataKey, this);
    categoryTabs->addTab(metadataForm, QStringLiteral("Metadata"));

    addAnnotatedText(content, contentKey, metadataKey);

    // Connected only after the tabs are added: adding the first one already makes it current and
    // emits currentChanged, which would run tabChanged on a half-built form.
    connect(categoryTabs, SIGNAL(currentChanged(int)), this, SLOT(tabChanged(int)));
    categoryTabs->setCurrentIndex(0);
}

void EditForm::addAnnotatedText(value_TextAnnotated *content, const QByteArray &contentKey,
                                const QByteArray &metadataKey)
{
    contentEdit = new ContentEdit(context, contentKey, content, this);
    // With this policy the view shows no menu itself but emits a signal, so annContextMenu can
    // choose the menu by the current tab.
    contentEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(contentEdit, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(annContextMenu(QPoint)));
    // Index 0 puts the view above the tabs, although buildLetterForm added those to the splitter
    // first.
    splitter->insertWidget(0, contentEdit);
    const spec::DeclType &annotated = spec::v1_0::declType_AnnotatedType;
    // Annotation records count types from 1, the enumeration from 0. Position 2, for example,
    // becomes category number 3 and, after "Translation" and "Metadata", the tab at index 4.
    for (quint32 type = 0; type < annotated.nEnumValues; ++type) {
        auto *category = new CategoryEdit(context, contentEdit, content, int(type) + 1, metadataKey);
        connect(category, &CategoryEdit::edited, this, &EditForm::markUnsaved);
        categoryTabs->addTab(category, QString::fromUtf8(annotated.enumValues[type].label));
    }
}

void EditForm::markUnsaved()
{
    unsaved = true;
    if (context->saveStateIndicator)
        context->saveStateIndicator->setUnsaved();
}

void EditForm::commitChanges()
{
    if (!unsaved)
        return;
    QString failure;
    SyncFrontend *frontend = context->frontend;
    // An exception from the commit arrives as text in `failure`; a true result means the commit
    // went through.
    if (runReportingExceptions([&] { frontend->commit(dataItem->key); },
                               [&](const QString &message) { failure = message; })) {
        unsaved = false;
        if (context->saveStateIndicator)
            context->saveStateIndicator->setSaved();
        // A null string means no failure is on record. The report is withdrawn by the same text it
        // was shown with, so this must come before the clear below.
        if (!lastSaveFailure.isNull())
            withdrawReport(context, savingPrefix() + lastSaveFailure);
        lastSaveFailure.clear();
        return;
    }
    // `unsaved` is left true, so the next commitChanges tries again and saveFailure returns this
    // message meanwhile.
    lastSaveFailure = failure;
    reportFormError(context, Q_FUNC_INFO, savingPrefix(), failure, reportStaysShown);
}

void EditForm::reloadAnnotations()
{
    if (!categoryTabs)
        return;
    // The cast skips the translation and metadata pages. The flag tells each category whether it
    // is the tab in front.
    for (int tab = 0; tab < categoryTabs->count(); ++tab) {
        if (auto *category = qobject_cast<CategoryEdit *>(categoryTabs->widget(tab)))
            category->reloadAnnotations(tab == categoryTabs->currentIndex());
    }
}

void EditForm::tabChanged(int)
{
    // An annotation tab paints its annotations over the letter text; leaving
    // for "Translation" or "Metadata" clears them.
    if (auto *category = qobject_cast<CategoryEdit *>(categoryTabs->currentWidget()))
        category->resetSlider();
    else if (contentEdit)
        contentEdit->reload();
}

void EditForm::annContextMenu(const QPoint &point)
{
    auto *category = categoryTabs ? qobject_cast<CategoryEdit *>(categoryTabs->currentWidget()) : nullptr;
    if (category) {
        category->contextMenu(point);
        return;
    }
    // sender() is set only while a signal is being delivered, so a direct call ends here without a
    // menu.
    auto *view = qobject_cast<QTextEdit *>(sender());
    if (!view)
        return;
    // The caller owns the standard menu; exec blocks until it closes, after which the pointer
    // deletes it.
    std::unique_ptr<QMenu> menu(view->createStandardContextMenu(point));
    menu->exec(view->mapToGlobal(point));
}
