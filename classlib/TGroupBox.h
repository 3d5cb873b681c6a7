/*
 * A QGroupBox with a meta-object of its own and no added behaviour.
 */
#pragma once

#include <QGroupBox>

class TGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit TGroupBox(QWidget *parent = nullptr);
};
