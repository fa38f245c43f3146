// The widgets of a list of property rows: a scroll area holding one form
// row per PropertyRow, each editor loaded from the store. Shared by the
// object forms and the letter's metadata page.
//
// Loading creates no value except the option editor's (see OptionEdit) and
// marks nothing unsaved.
#pragma once

#include "keyeditor.h"

struct EditorContext;
class EditForm;
class QScrollArea;
class QWidget;

// Builds the rows of `objectKey` (see propertyRows) into a new scroll area,
// child of `page`; every editor's edit marks `form` unsaved. Line and multi-line rows
// get an enlarge button. Throws FrontendException "invalid value type
// requested" when a stored value is of another class than its row's editor.
QScrollArea *buildPropertyRowsArea(EditorContext *context, EditForm *form, const KeyEditor &objectKey, QWidget *page);
