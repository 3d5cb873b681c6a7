/*
 * A QLabel with a meta-object of its own and no added behaviour.
 */
#pragma once

#include <QLabel>

class TLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr);
};
