/*
 * Passes Qt's clicked signal on as OnClick, through Dispatch so that a handler's exception is
 * reported.
 */
#include "classlib/TButton.h"

#include "classlib/TApplication.h"

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { TApplication::Dispatch([this] { emit OnClick(this); }); });
}
