#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// Drives the screens the way a screen reader or a test robot does: through the accessibility tree,
// never through the widgets' own functions, so a test sees what those tools see.
namespace accessibility {

// Visits every interface under root (root included) that is not invisible, depth first; stops
// when visit answers true and gives that interface.
inline QAccessibleInterface *findInTree(QAccessibleInterface *root,
                                        const std::function<bool(QAccessibleInterface *)> &visit)
{
    if (!root || !root->isValid() || root->state().invisible)
        return nullptr;
    if (visit(root))
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findInTree(root->child(i), visit))
            return found;
    }
    return nullptr;
}

// The first shown interface under root with this name (and role, when given).
inline QAccessibleInterface *find(QWidget *root, const QString &name,
                                  std::optional<QAccessible::Role> role = std::nullopt)
{
    return findInTree(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface *candidate) {
        return candidate->text(QAccessible::Name) == name && (!role || candidate->role() == *role);
    });
}

// Every text the tree under root offers: names, values and descriptions of shown interfaces.
inline QStringList texts(QWidget *root)
{
    QStringList found;
    findInTree(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface *candidate) {
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
            const QString text = candidate->text(kind);
            if (!text.isEmpty())
                found << text;
        }
        return false;
    });
    return found;
}

// The modal dialog open under root, the topmost when one lies over another; null when none is open.
inline QAccessibleInterface *modalDialog(QWidget *root)
{
    QAccessibleInterface *topmost = nullptr;
    findInTree(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface *candidate) {
        if (candidate->role() == QAccessible::Dialog && candidate->state().modal)
            topmost = candidate;
        return false;
    });
    return topmost;
}

inline QStringList actions(QAccessibleInterface *target)
{
    QAccessibleActionInterface *actions = target ? target->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// Runs the named action when the interface offers it; false when it does not.
inline bool act(QAccessibleInterface *target, const QString &action)
{
    if (!actions(target).contains(action))
        return false;
    target->actionInterface()->doAction(action);
    return true;
}

inline bool press(QAccessibleInterface *target)
{
    return act(target, QAccessibleActionInterface::pressAction());
}

inline bool toggle(QAccessibleInterface *target)
{
    return act(target, QAccessibleActionInterface::toggleAction());
}

// What a tool does to a control it is told to activate: a button is pressed, a check box or a
// segment toggled.
inline bool activate(QAccessibleInterface *target)
{
    return press(target) || toggle(target);
}

} // namespace accessibility
