#pragma once

#include <QRect>
#include <QString>

class QAbstractButton;

// What assistive tools (a screen reader, a test robot) are given for controls that are not Qt
// buttons but answer a tap: their accessible action "Press" runs exactly what a tap runs.
//
// Once installed, every button is pressed through its accessible action the way a tap presses it:
// a checkable one (a check box, a chip, a segment) too, whose action in Qt flips the state without
// a click.
//
// A widget that is tapped as a whole (a list row, a banner) implements TapTarget; a widget that
// draws many tappable entries itself (an item view's tiles) implements TapEntries, and each entry
// becomes a child of its own in the accessibility tree. Either calls TapAccessibility::install()
// in its constructor.

class TapTarget
{
public:
    virtual ~TapTarget() = default;
    // What a tap on the widget does.
    virtual void tap() = 0;
};

class TapEntries
{
public:
    virtual ~TapEntries() = default;
    [[nodiscard]] virtual int tapEntryCount() const = 0;
    [[nodiscard]] virtual QString tapEntryName(int entry) const = 0;
    // Where the entry is drawn, in the widget's own coordinates (empty when out of view).
    [[nodiscard]] virtual QRect tapEntryRect(int entry) const = 0;
    // The entry that stands for the current choice (a highlighted category), shown as checked.
    [[nodiscard]] virtual bool tapEntryChosen(int /*entry*/) const { return false; }
    // What a tap on the entry does.
    virtual void tapEntry(int entry) = 0;
};

// The panel of a dialog drawn inside the window: assistive tools see a modal dialog named by its
// title.
class DialogSurface
{
public:
    virtual ~DialogSurface() = default;
    [[nodiscard]] virtual QString dialogTitle() const = 0;
};

namespace TapAccessibility {

// Registers the interfaces for TapTarget, TapEntries and DialogSurface widgets and for buttons
// (once; later calls do nothing). Widgets call it before anything asks for their interface.
// A control under an open overlay dialog offers no action and reads as disabled until it closes.
void install();
// Shows a button that opens a menu as such to assistive tools; its action runs its click.
void markOpensMenu(QAbstractButton *button);

} // namespace TapAccessibility
