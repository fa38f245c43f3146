// PropertyRow: one row of a form built from the schema tables: the label,
// the key of the value it edits and the kind of editor the key's value type
// calls for. Every object form and the letter's metadata page are lists of
// these rows; the forms differ only in the declaration they start from.
#pragma once

#include "keyeditor.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct PropertyRow
{
    enum class Kind { Line, Multiline, Option };

    QString label;                            // the property's label and ":"
    QByteArray key;
    Kind kind = Kind::Line;
    const spec::DeclType *optionType = nullptr; // Option only: the enumeration offered
};

// Returns one row per value of the property enumeration (field 2) of
// `objectKey`'s declaration, in enumeration order; `objectKey` holds the
// object's id (field 1) and its language (field 3). The value type of each
// complete key decides the row: a text line gives a Line row, a multi-line
// text a Multiline row, a value of one plain enumerated member an Option
// row whose key has no language (one value shared by both languages); a
// property of any other value type gets no row.
// REQUIRES: field 2 of the declaration is an enumeration.
QVector<PropertyRow> propertyRows(KeyEditor objectKey);
