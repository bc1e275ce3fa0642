#pragma once

class QWidget;

// Follows the user's light or dark app mode in the title bar (Windows); elsewhere nothing.
void applyTitleBarTheme(QWidget *window);
