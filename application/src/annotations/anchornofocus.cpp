/*
 * Overrides a single style hint with 0 and hands the others to QProxyStyle with their arguments
 * unchanged.
 */
#include "annotations/anchornofocus.h"

int AnchorNoFocus::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_TextControl_FocusIndicatorTextCharFormat)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
