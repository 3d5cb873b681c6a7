/*
 * Passes the parent on to QLabel and sets nothing else.
 */
#include "classlib/TLabel.h"

TLabel::TLabel(QWidget *parent)
    : QLabel(parent)
{
}
