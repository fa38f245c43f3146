// EditionHost: what the tree, the forms, their editors and the search window
// ask of the window that holds the open edition: a line in its status bar,
// and the forms it keeps in its tabs, found by their object. The central
// widget implements it; the editing context points to it, so that nothing
// below the windows knows them.
#pragma once

#include "enums_v1_0.h"

#include <QString>

class DataItem;
class QTreeWidgetItem;

class EditionHost
{
public:
    // Shows `text` in the status bar for `milliseconds`; 0 keeps it until
    // the next message.
    virtual void showStatus(const QString &text, int milliseconds) = 0;
    // Clears the status bar iff it still shows `text`: a failure that was
    // mended since must not stand there as if it still held.
    virtual void withdrawStatus(const QString &text) = 0;
    // Switches to the form of `item` in `language`, opening it when none is
    // open; an item without a form does nothing.
    virtual void openDataItem(QTreeWidgetItem *item, curspec::LanguageId language) = 0;
    // Commits the open forms of `item`, keeping them open.
    virtual void commitDataItemForms(DataItem *item) = 0;
    // Commits and closes the open forms of `item`.
    virtual void closeDataItemForms(DataItem *item) = 0;
    // Retitles the open forms of `item` for its new label `name`.
    virtual void relabelDataItemForms(DataItem *item, const QString &name) = 0;

protected:
    ~EditionHost() = default;
};
