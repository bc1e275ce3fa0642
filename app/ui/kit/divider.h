#pragma once

class QFrame;
class QWidget;

// A horizontal rule between rows or sections, thickness pixels high in the theme's outline colour.
[[nodiscard]] QFrame *divider(QWidget *parent, int thickness = 1);
