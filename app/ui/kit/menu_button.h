#pragma once

class QAbstractButton;
class QMenu;
class QWidget;

// Menus open the way a tap opens them, without an event loop of their own: a button's press, and
// the accessible action an assistive tool calls, return while the menu is still shown (a nested
// loop would hold the tool's call until the menu closed). An item pressed through the
// accessibility tree closes its menu, as a tapped one does.
namespace MenuButtons {

// The button opens menu under itself when pressed; the menu's aboutToShow still fills it. The
// button is announced as one that opens a menu. Never give such a button the menu through
// setMenu: its press would then run the menu's own loop.
void attach(QAbstractButton *button, QMenu *menu);

// Shows menu under anchor, its trailing edge on the anchor's, and returns at once.
void popup(QMenu *menu, QWidget *anchor);

} // namespace MenuButtons
