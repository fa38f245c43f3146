/*
 * Maps check states to punctuation options and back, with two switches that undo each other for
 * the three named states.
 */
#include "annotations/puncoption.h"

#include "enums_v1_0.h"

#include <Qt>

quint8 puncOfCheckState(int state)
{
    switch (state) {
    case Qt::Checked:
        return quint8(spec::v1_0::OptionPunc_include);
    case Qt::Unchecked:
        return quint8(spec::v1_0::OptionPunc_exclude);
    // Partially checked lands here, as does any number that is no check state.
    default:
        return quint8(spec::v1_0::OptionPunc_unset);
    }
}

int checkStateOfPunc(quint8 punc)
{
    switch (punc) {
    case spec::v1_0::OptionPunc_include:
        return Qt::Checked;
    case spec::v1_0::OptionPunc_exclude:
        return Qt::Unchecked;
    default:
        return Qt::PartiallyChecked;
    }
}
