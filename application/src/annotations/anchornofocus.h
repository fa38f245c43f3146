// AnchorNoFocus: the style of a letter's text view. It answers every hint
// as the application style does, except that a clicked or focused link gets
// no focus indicator, which would otherwise hide the annotation's colours.
#pragma once

#include <QProxyStyle>

class AnchorNoFocus : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
