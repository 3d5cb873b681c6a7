/*
 * Keeps a column of radio buttons in step with a list of items. A button's id in the group is its
 * list index, so the button group itself holds the selection. Rebuilding the items, setting the
 * index and checking a button all lead to updateFocusProxy(), which points the keyboard focus at
 * the selected button.
 */
#include "classlib/TRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
{
    m_group = new QButtonGroup(this);
    // A change of selection toggles two buttons; only the newly checked one matters here.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            updateFocusProxy();
    });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 2, 8, 4);
    m_column->setSpacing(0);
    // The group is one stop in the tab order; entering it lands on the
    // selected item, as arrow keys then move the selection.
    setFocusPolicy(Qt::TabFocus);
}

void TRadioGroup::setTitle(const QString &title)
{
    QGroupBox::setTitle(title);
    setAccessibleName(QString(title).remove(QLatin1Char('&')));
}

void TRadioGroup::setItems(const QStringList &items)
{
    // Read before the buttons go, as deleting them empties the group. setItemIndex() then fits it
    // to the new list: 4 becomes 2 when there are three items.
    const int previous = ItemIndex();
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setObjectName(QStringLiteral("%1_item%2").arg(objectName()).arg(i));
        m_group->addButton(button, i);
        m_column->addWidget(button, 1);
        m_buttons.append(button);
    }
    setItemIndex(previous);
    updateFocusProxy();
}

void TRadioGroup::updateFocusProxy()
{
    QAbstractButton *target = m_group->checkedButton();
    // With nothing selected the first button takes the focus; without items the proxy is cleared.
    if (!target && !m_buttons.isEmpty())
        target = m_buttons.first();
    setFocusProxy(target);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    const int count = static_cast<int>(m_buttons.size());
    // With no items both bounds are -1, so the result is -1.
    index = std::clamp(index, -1, count - 1);
    if (index < 0) {
        // An exclusive group cannot uncheck its checked button.
        if (QAbstractButton *checked = m_group->checkedButton()) {
            m_group->setExclusive(false);
            checked->setChecked(false);
            m_group->setExclusive(true);
        }
        updateFocusProxy();
        return;
    }
    m_buttons.at(index)->setChecked(true);
    updateFocusProxy();
}
