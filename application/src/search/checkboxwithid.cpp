/*
 * Makes a check box that starts out checked and keeps its number unchanged.
 */
#include "search/checkboxwithid.h"

CheckBoxWithId::CheckBoxWithId(const QString &text, int id, QWidget *parent)
    : QCheckBox(text, parent), id(id)
{
    setChecked(true);
}
