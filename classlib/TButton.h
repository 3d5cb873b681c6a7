#pragma once

#include <QPushButton>

// A push button that is never a default or cancel button: Enter on it does
// nothing. Mouse, accelerator and space bar all raise OnClick.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

signals:
    void OnClick(QObject *Sender);
};
