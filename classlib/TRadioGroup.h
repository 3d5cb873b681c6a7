#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A captioned group of radio buttons in one column, with a selected index:
// -1 for none; anything below -1 is taken as -1 and anything past the end as
// the last item.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex)
    // The caption is also the group's name for screen readers, which would
    // otherwise take the caption of the group around it.
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items);

    int ItemIndex() const;
    void setItemIndex(int index);

    QRadioButton *button(int index) const { return m_buttons.value(index); }

    void setTitle(const QString &title);

private:
    void updateFocusProxy();

    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    QButtonGroup *m_group = nullptr;
    QVBoxLayout *m_column = nullptr;
};
