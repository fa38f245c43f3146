// CheckBoxWithId: a check box that carries a number, here the language id of
// a language box of the search window. It has no meta-object of its own, so
// findChildren and qobject_cast cannot tell it from any other check box: its
// owner keeps its own list of them.
#pragma once

#include <QCheckBox>

class CheckBoxWithId : public QCheckBox
{
public:
    // A checked box showing `text`.
    CheckBoxWithId(const QString &text, int id, QWidget *parent);

    const int id;
};
