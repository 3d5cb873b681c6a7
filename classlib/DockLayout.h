#pragma once

#include <QLayout>
#include <QList>

// Docks the widgets of a parent by each one's "Align" property: alTop and
// alBottom take their own height along that side, alClient fills what is
// left, alNone and alCustom (or no property) are left where they are.
// Items are taken in the order they were added, within each alignment. Its
// minimum is what the parent needs for every control to be whole; it never
// sets the parent's size itself.
class DockLayout : public QLayout
{
    Q_OBJECT

public:
    enum Align { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
    Q_ENUM(Align)

    explicit DockLayout(QWidget *parent = nullptr);
    ~DockLayout() override;

    static Align alignOf(const QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    void doLayout(const QRect &rect);

    QList<QLayoutItem *> m_items;
};
