#pragma once

#include <QProxyStyle>

// The application's own style, with menu items of one fixed height.
class MenuStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit MenuStyle(int itemHeight);

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;

private:
    int m_itemHeight = 20;
};
