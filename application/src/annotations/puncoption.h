// The punctuation option of an annotation as the three states of the
// "Include Punctuation" box: partially checked is unset (0), checked is
// include (1), unchecked is exclude (2).
#pragma once

#include <QtGlobal>

// Returns the option for a state of the box (a Qt::CheckState number).
quint8 puncOfCheckState(int state);
// Returns the Qt::CheckState number for an option; unknown options read as
// unset.
int checkStateOfPunc(quint8 punc);
