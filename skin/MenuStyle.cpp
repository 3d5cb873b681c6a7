/*
 * Sets the height of menu items and leaves all else, drawing included, to ControlStyle.
 */
#include "skin/MenuStyle.h"

#include "skin/ControlStyle.h"

#include <QStyleOptionMenuItem>

MenuStyle::MenuStyle(int itemHeight)
    : QProxyStyle(new ControlStyle)
    , m_itemHeight(itemHeight)
{
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // Separators keep the height the base style gave them; for other items the measured width
        // stays and only the height is replaced.
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(m_itemHeight);
    }
    return result;
}
