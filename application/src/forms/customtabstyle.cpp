#include "forms/customtabstyle.h"

#include <QApplication>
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
    if (type == CT_TabBarTab)
        result.transpose();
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
