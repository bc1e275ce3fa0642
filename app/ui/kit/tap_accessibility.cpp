#include "ui/kit/tap_accessibility.h"

#include "ui/kit/menu_button.h"
#include "ui/kit/overlay_dialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// A control answers only while nothing is over it: an open dialog covers what lies behind it.
bool answers(const QWidget *widget)
{
    return widget && widget->isEnabled() && widget->isVisible() && !OverlayDialog::covers(widget);
}

// A row of labels without a name of its own reads as what it shows.
QString shownText(const QWidget *widget)
{
    QStringList parts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->isVisibleTo(widget) && !label->text().trimmed().isEmpty())
            parts << label->text().trimmed();
    }
    return parts.join(u", "_s);
}

// A widget whose own action is what a tap does. A dialog over it takes the action away and shows
// it disabled; any other action is Qt's.
class TappedAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.disabled = state.disabled || OverlayDialog::covers(widget());
        return state;
    }

    QStringList actionNames() const override
    {
        if (OverlayDialog::covers(widget()))
            return {};
        QStringList names;
        if (widget()->isEnabled())
            names << ownAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (OverlayDialog::covers(widget()))
            return;
        if (name != ownAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (answers(widget()))
            tap();
    }

protected:
    [[nodiscard]] virtual QString ownAction() const = 0;
    virtual void tap() = 0;
};

class TapTargetAccessible final : public TappedAccessible
{
public:
    TapTargetAccessible(QWidget *widget, TapTarget *target)
        : TappedAccessible(widget, QAccessible::Button), _target(target)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = shownText(widget());
        return value;
    }

private:
    QString ownAction() const override { return pressAction(); }
    void tap() override { _target->tap(); }

    TapTarget *_target;
};

class TapEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TapEntryAccessible(QWidget *owner, TapEntries *entries, int index)
        : _owner(owner), _entries(entries), _index(index)
    {
    }

    bool isValid() const override { return _owner && _index < _entries->tapEntryCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _owner ? _owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_owner.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? _entries->tapEntryName(_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = _entries->tapEntryRect(_index);
        return local.isEmpty() ? QRect() : QRect(_owner->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.disabled = !_owner->isEnabled() || OverlayDialog::covers(_owner);
        state.invisible = !_owner->isVisible();
        state.offscreen = _entries->tapEntryRect(_index).isEmpty();
        if (_entries->tapEntryChosen(_index)) {
            state.checkable = true;
            state.checked = true;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && _owner->isEnabled() && !OverlayDialog::covers(_owner) ? QStringList{pressAction()}
                                                                                   : QStringList();
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid() && answers(_owner))
            _entries->tapEntry(_index);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> _owner;
    TapEntries *_entries;
    int _index;
};

// The widget as a list whose children are its entries. The entries' interfaces are made on
// demand, kept per position and handed back to the cache with the list.
class TapEntriesAccessible final : public QAccessibleWidget
{
public:
    TapEntriesAccessible(QWidget *widget, TapEntries *entries)
        : QAccessibleWidget(widget, QAccessible::List), _entries(entries)
    {
    }

    ~TapEntriesAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return _entries->tapEntryCount(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = _children.constFind(index); found != _children.cend())
            return QAccessible::accessibleInterface(*found);
        auto *entry = new TapEntryAccessible(widget(), _entries, index);
        _children.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = _children.cbegin(); it != _children.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (_entries->tapEntryRect(i).contains(local))
                return child(i);
        }
        return nullptr;
    }

private:
    TapEntries *_entries;
    mutable QHash<int, QAccessible::Id> _children;
};

constexpr char opensMenuProperty[] = "tapOpensMenu";

// A button given a menu of Qt's own pops that menu when pressed.
QMenu *ownMenu(QAbstractButton *button)
{
    if (auto *tool = qobject_cast<QToolButton *>(button))
        return tool->menu();
    if (auto *push = qobject_cast<QPushButton *>(button))
        return push->menu();
    return nullptr;
}

bool hasOwnMenu(QAbstractButton *button)
{
    return ownMenu(button) != nullptr;
}

// A button whose accessible action is its click, as a tap is: Qt's "Toggle" only flips a checkable
// button's state, so whatever listens to its clicks (a chip, a switch, a row that picks) never
// hears of it. The role follows the button as it is now: it may become checkable after its
// interface was first asked for.
class ClickingButtonAccessible final : public TappedAccessible
{
public:
    explicit ClickingButtonAccessible(QAbstractButton *button) : TappedAccessible(button, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        if (button()->property(opensMenuProperty).toBool() || hasOwnMenu(button()))
            return QAccessible::ButtonMenu;
        if (!button()->isCheckable())
            return QAccessible::Button;
        const bool radio = button()->autoExclusive() && !qobject_cast<const QCheckBox *>(button());
        return radio ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = QString(button()->text()).remove(u'&');
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = TappedAccessible::state();
        state.pressed = button()->isDown();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
            if (const auto *box = qobject_cast<const QCheckBox *>(button()))
                state.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        }
        state.hasPopup = role() == QAccessible::ButtonMenu;
        return state;
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QString ownAction() const override
    {
        switch (role()) {
        case QAccessible::ButtonMenu:
            return showMenuAction();
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
            return toggleAction();
        default:
            return pressAction();
        }
    }

    void tap() override
    {
        // showMenu() would run the menu's own event loop and hold the tool's call until it closed.
        if (QMenu *menu = ownMenu(button()))
            MenuButtons::popup(menu, button());
        else
            button()->click();
    }
};

// The panel of an overlay dialog: a modal dialog named by its title.
class DialogSurfaceAccessible final : public QAccessibleWidget
{
public:
    DialogSurfaceAccessible(QWidget *widget, const DialogSurface *surface)
        : QAccessibleWidget(widget, QAccessible::Dialog), _surface(surface)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString title = _surface->dialogTitle();
            if (!title.isEmpty())
                return title;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }

private:
    const DialogSurface *_surface;
};

QAccessibleInterface *tapFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // A menu may be given to a button after its interface was first asked for: the interface
    // looks at the button as it is whenever it is asked.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return new ClickingButtonAccessible(button);
    if (auto *entries = dynamic_cast<TapEntries *>(widget))
        return new TapEntriesAccessible(widget, entries);
    if (auto *target = dynamic_cast<TapTarget *>(widget))
        return new TapTargetAccessible(widget, target);
    if (const auto *surface = dynamic_cast<const DialogSurface *>(widget))
        return new DialogSurfaceAccessible(widget, surface);
    return nullptr;
}

} // namespace

namespace TapAccessibility {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(tapFactory); });
}

void markOpensMenu(QAbstractButton *button)
{
    install();
    button->setProperty(opensMenuProperty, true);
}

} // namespace TapAccessibility
