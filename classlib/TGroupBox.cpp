/*
 * Passes the parent on to QGroupBox and sets nothing else.
 */
#include "classlib/TGroupBox.h"

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}
