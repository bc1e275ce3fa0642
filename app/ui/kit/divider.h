#pragma once

#include <Qt>

class QFrame;
class QWidget;

// The one thin rule between rows, panes and sections, in the theme's outline colour: a horizontal
// rule `thickness` pixels high.
[[nodiscard]] QFrame *divider(QWidget *parent, int thickness = 1);
// A one-pixel rule in either direction, for panes laid side by side or one above the other; the
// horizontal one is divider(parent).
[[nodiscard]] QFrame *makeDivider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// Turns a divider between panes that a layout change sets side by side or one above the other.
void setDividerOrientation(QFrame *divider, Qt::Orientation orientation);
