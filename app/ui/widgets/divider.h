#pragma once

#include <Qt>

class QFrame;
class QWidget;

// The one thin rule between rows, panes and sections: one pixel in the theme's outline colour.
[[nodiscard]] QFrame *makeDivider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// Turns a divider between panes that a layout change sets side by side or one above the other.
void setDividerOrientation(QFrame *divider, Qt::Orientation orientation);
