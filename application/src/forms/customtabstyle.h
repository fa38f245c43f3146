// CustomTabStyle: the style of the letter form's side tabs. Tabs on the west
// side are sized and labelled as if they stood on top, so their labels read
// horizontally, each wide enough for its label in bold, as the letter form
// draws the selected one. One instance serves every tab bar of the application; the
// application object owns it, so it outlives every tab bar (and every style
// sheet style wrapping it) that uses it.
#pragma once

#include <QProxyStyle>

class CustomTabStyle : public QProxyStyle
{
public:
    // Returns the one shared instance, created on first use.
    // REQUIRES: a QApplication exists.
    static CustomTabStyle *shared();

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

private:
    CustomTabStyle() = default;
};
