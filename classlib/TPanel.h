#pragma once

#include <QFrame>

class DockLayout;

// A container that docks its children by their "Align" property (see
// DockLayout) and redoes it after every change of its size. No bevel.
class TPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TPanel(QWidget *parent = nullptr);

    void setWidth(int width);
    void setHeight(int height);

protected:
    void childEvent(QChildEvent *event) override;

private:
    DockLayout *m_dock = nullptr;
};
