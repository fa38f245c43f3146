#include "search/searchform.h"


#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "edition/iconcache.h"
#include "edition/languages.h"
#include "edition/windowfit.h"
#include "search/checkboxwithid.h"
#include "search/searchresultitem.h"
#include "search/textmatcher.h"
#include "tree/letteritem.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QStatusBar>

SearchForm::SearchForm(EditorContext *context, QWidget *parent)
    : QWidget(parent), context(context)
{
    ui.setupUi(this);
    statusBar = new QStatusBar(this);
    ui.verticalLayout->addWidget(statusBar);

    setWindowFlags(windowFlags() | Qt::Window);
    setWindowIcon(IconCache::icon(QStringLiteral(":/images/logo_icon.svg")));
    setWindowTitle(QStringLiteral("Quodex - Search"));

    createLanguageBoxes();

    // Qt's header starts with its sort indicator on the first column; left
    // there, it would sort every search by object instead of keeping the
    // found order until the user asks for a sort.
    ui.tableWidget->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    fitIntoScreen();

    connect(ui.pushButton, SIGNAL(clicked()), this, SLOT(search()));
    connect(ui.tableWidget, SIGNAL(itemDoubleClicked(QTableWidgetItem *)), this,
            SLOT(itemDoubleClicked(QTableWidgetItem *)));
    connect(ui.lineEdit, SIGNAL(returnPressed()), this, SLOT(search()));
    connect(ui.checkBoxAll, SIGNAL(clicked(bool)), this, SLOT(checkBoxAllClicked(bool)));
    for (const auto &box : categoryBoxes())
        connect(box.first, SIGNAL(clicked(bool)), this, SLOT(setCheckBoxAllState()));
}

void SearchForm::createLanguageBoxes()
{
    auto *layout = new QHBoxLayout;
    for (int language : {curspec::LanguageId_en, curspec::LanguageId_de}) {
        auto *box = new CheckBoxWithId(QLocale(languageIdentifier(language)).nativeLanguageName(), language,
                                       ui.groupBox);
        languageBoxes.append(box);
        layout->addWidget(box);
    }
    layout->addStretch();
    ui.groupBox->setLayout(layout);
}

void SearchForm::fitIntoScreen()
{
    ensurePolished();   // measures the boxes in the fonts they will show
    create();           // a platform window that may know its frame already
    const int room = boundedToScreen(this, QSize(QWIDGETSIZE_MAX, 0)).width();
    QList<QWidget *> boxes;   // the category row's boxes, left to right
    for (int index = 0; index < ui.horizontalLayout->count(); ++index) {
        QWidget *widget = ui.horizontalLayout->itemAt(index)->widget();
        if (widget && widget != ui.line)
            boxes << widget;
    }
    // The category row is the widest. The window's layout keeps the sizes
    // it measured first until the window is shown, so it is not asked
    // before the row is arranged.
    const QMargins margins = ui.verticalLayout->contentsMargins();
    const int besides = margins.left() + margins.right();
    for (int rows = 2; ui.groupBox_2->sizeHint().width() + besides > room && rows <= boxes.size(); ++rows)
        arrangeCategoryBoxes(boxes, rows);
    resize(boundedToScreen(this, size().expandedTo(minimumSizeHint())));
    keepInsideScreen(this);
}

void SearchForm::arrangeCategoryBoxes(const QList<QWidget *> &boxes, int rows)
{
    delete ui.groupBox_2->layout();   // the boxes stay in their group box
    ui.horizontalLayout = nullptr;
    ui.line->hide();   // the line after "All" would split a grid's column
    auto *grid = new QGridLayout(ui.groupBox_2);
    const int columns = (boxes.size() + rows - 1) / rows;
    for (int index = 0; index < boxes.size(); ++index)
        grid->addWidget(boxes.at(index), index / columns, index % columns);
    grid->setColumnStretch(columns, 1);
}

void SearchForm::sizeColumnsToContents()
{
    QTableWidget *table = ui.tableWidget;
    // Item, Language and Property take what their texts need, but at most
    // half the table each: a long name leaves the Value column, which
    // stretches over the rest, in view.
    const int most = table->viewport()->width() / 2;
    for (int column = 0; column < 3; ++column) {
        table->resizeColumnToContents(column);
        table->setColumnWidth(column, qMin(table->columnWidth(column), most));
    }
}

QVector<QPair<QCheckBox *, SearchCategory>> SearchForm::categoryBoxes() const
{
    return {{ui.checkBoxPersons, SearchPersons},       {ui.checkBoxLocations, SearchLocations},
            {ui.checkBoxBibliography, SearchBibliography}, {ui.checkBoxPhil, SearchPhilComments},
            {ui.checkBoxHist, SearchHistComments},     {ui.checkBoxTexts, SearchTextsMetadata},
            {ui.checkBoxAnnots, SearchTextsAnnotations}};
}

void SearchForm::checkBoxAllClicked(bool)
{
    // A click on an unchecked tristate box makes it partially checked; here
    // it means "all".
    if (ui.checkBoxAll->checkState() == Qt::PartiallyChecked)
        ui.checkBoxAll->setCheckState(Qt::Checked);
    for (const auto &box : categoryBoxes())
        box.first->setCheckState(ui.checkBoxAll->checkState());
}

void SearchForm::setCheckBoxAllState()
{
    int checked = 0;
    const auto boxes = categoryBoxes();
    for (const auto &box : boxes)
        checked += box.first->isChecked() ? 1 : 0;
    ui.checkBoxAll->setCheckState(checked == boxes.size() ? Qt::Checked
                                  : checked == 0          ? Qt::Unchecked
                                                          : Qt::PartiallyChecked);
}

SearchQuery SearchForm::query() const
{
    SearchQuery query;
    query.text = ui.lineEdit->text();
    query.caseSensitivity = ui.checkBoxCS->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    query.regularExpression = ui.checkBoxRegexp->isChecked();
    query.categories = {};
    for (const auto &box : categoryBoxes()) {
        if (box.first->isChecked())
            query.categories |= box.second;
    }
    query.languages.clear();
    for (const CheckBoxWithId *box : languageBoxes) {
        if (box->isChecked())
            query.languages.append(box->id);
    }
    return query;
}

void SearchForm::search()
{
    const SearchQuery current = query();
    const TextMatcher matcher(current.text, current.caseSensitivity, current.regularExpression);
    if (!matcher.isValid()) {
        statusBar->showMessage(QStringLiteral("Invalid Regular Expression!"));
        return;
    }
    statusBar->showMessage(QStringLiteral("Searching..."));
    statusBar->repaint();
    clearTable();
    QVector<SearchHit> hits;
    const bool searched = runReportingExceptions([&] { hits = searchEdition(*context, current, matcher); },
                                                 [&](const QString &message) {
                                                     statusBar->showMessage(QStringLiteral("Search failed: ") + message);
                                                 });
    if (!searched)
        return;
    showHits(hits);
    statusBar->showMessage(QStringLiteral("Search finished with %1 result%2")
                               .arg(QString::number(hits.size()),
                                    hits.size() == 1 ? QStringLiteral(".") : QStringLiteral("s.")));
}

void SearchForm::clearTable()
{
    ui.tableWidget->clear();
    ui.tableWidget->setRowCount(0);
    ui.tableWidget->setColumnCount(4);
    ui.tableWidget->setHorizontalHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("Language"), QStringLiteral("Property"), QStringLiteral("Value")});
}

void SearchForm::showHits(const QVector<SearchHit> &hits)
{
    QTableWidget *table = ui.tableWidget;
    // With sorting on, a row moves as soon as the cell of the sorted column
    // is set, and its later cells would land in another hit's row; one sort
    // at the end keeps the rows whole. Until the user picks a column there
    // is nothing to sort by, and nothing moves.
    const bool sorted = table->horizontalHeader()->sortIndicatorSection() >= 0;
    if (sorted)
        table->setSortingEnabled(false);
    table->setRowCount(hits.size());
    const QTreeWidgetItem *labelled = nullptr;
    QString label;
    for (int row = 0; row < hits.size(); ++row) {
        const SearchHit &hit = hits.at(row);
        if (hit.item != labelled) {
            labelled = hit.item;
            label = itemTitle(hit.item);
        }
        auto *cell = new SearchResultItem(label, hit);
        cell->setIcon(hit.item->icon(0));   // the icon of the object's kind, as in the tree
        table->setItem(row, 0, cell);
        table->setItem(row, 1, cell->languageItem);
        table->setItem(row, 2, cell->propertyItem);
        table->setItem(row, 3, cell->valueItem);
    }
    if (sorted)
        table->setSortingEnabled(true);
    sizeColumnsToContents();
}

void SearchForm::itemDoubleClicked(QTableWidgetItem *item)
{
    const auto *result = dynamic_cast<const SearchResultItem *>(item);
    if (!result)
        return;
    // The row may outlive its object: look the object up instead of
    // keeping its tree item.
    QTreeWidgetItem *treeItem = findDataItem(context->treeWidget, result->objectId, result->objectDecl);
    if (!treeItem)
        return;
    const auto language = curspec::LanguageId(result->language);
    runReportingExceptions([&] { context->host->openDataItem(treeItem, language); },
                           [&](const QString &message) { statusBar->showMessage(message); });
}
