#pragma once

class QColor;
class QWidget;

// A small indeterminate progress ring, size pixels square, in color (the theme's primary colour
// when none is given). A progress bar would read as a measure of how much is done.
[[nodiscard]] QWidget *busyRing(QWidget *parent, int size = 24);
[[nodiscard]] QWidget *busyRing(QWidget *parent, int size, const QColor &color);
