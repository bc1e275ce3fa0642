/*
 * Gives the tappable frame a minimum height of 48, which callers can raise.
 */
#include "ui/sales/tap_row.h"

TapRow::TapRow(QWidget *parent) : TapFrame(parent)
{
    setMinimumHeight(48);
}
