#include "forms/customtabstyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QStyleOptionTab>

CustomTabStyle *CustomTabStyle::shared()
{
    static QPointer<CustomTabStyle> instance;
    if (!instance) {
        instance = new CustomTabStyle;
        instance->setParent(qApp);
    }
    return instance;
}

QSize CustomTabStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                       const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_TabBarTab)
        return result;
    result.transpose();
    // The tab bar measured the label in its font; the selected tab draws it
    // in bold, which is wider. Any tab may be selected, and side tabs all
    // take the widest one's width anyway: each gets room for its bold label.
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    if (tab && widget) {
        QFont bold = widget->font();
        bold.setBold(true);
        const int widening =
            QFontMetrics(bold).horizontalAdvance(tab->text) - widget->fontMetrics().horizontalAdvance(tab->text);
        result.rwidth() += qMax(0, widening);
    }
    return result;
}

void CustomTabStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == CE_TabBarTabLabel) {
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            QStyleOptionTab horizontal(*tab);
            horizontal.shape = QTabBar::RoundedNorth;
            QProxyStyle::drawControl(element, &horizontal, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
