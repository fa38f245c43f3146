// SearchForm: the search window. The user picks languages, categories and
// options, types a text or a regular expression and starts the search; the
// hits fill the result table in found order, one row per value (object,
// language, property, value), and a double click on a row's object cell
// opens the object's form in the row's language. A separate top-level
// window owned by the central widget; closing it only hides it. It opens
// inside its screen, and sizes the Item, Language and Property columns to
// their texts after each search.
//
// Invariants: the four cells of a row belong to one hit; the table keeps
// its rows in found order until the user sorts it by a column header, and
// then keeps every later search sorted by that column. A search never
// creates a value.
#pragma once

#include "search/editionsearch.h"
#include "ui_searchform.h"

#include <QPair>
#include <QVector>
#include <QWidget>

class CheckBoxWithId;
class QStatusBar;
struct EditorContext;

class SearchForm : public QWidget
{
    Q_OBJECT

public:
    // REQUIRES: `context` outlives the window (its central widget is `parent`).
    SearchForm(EditorContext *context, QWidget *parent);

    // Returns the query the window's boxes and search field describe.
    SearchQuery query() const;

public slots:
    void checkBoxAllClicked(bool state);
    void setCheckBoxAllState();
    void search();
    void itemDoubleClicked(QTableWidgetItem *item);

private:
    void createLanguageBoxes();
    // Sizes the window to open wholly inside the available area of its
    // screen, with the category boxes in as few rows as let it fit.
    void fitIntoScreen();
    // Lays `boxes`, the category row's boxes, out in `rows` rows.
    void arrangeCategoryBoxes(const QList<QWidget *> &boxes, int rows);
    void sizeColumnsToContents();
    // The category boxes in walk order, each with its category.
    QVector<QPair<QCheckBox *, SearchCategory>> categoryBoxes() const;
    void showHits(const QVector<SearchHit> &hits);
    void clearTable();

    Ui_SearchForm ui;
    EditorContext *context;
    QStatusBar *statusBar;
    QVector<CheckBoxWithId *> languageBoxes;
};
