/*
 * Lays out the choice of server from a finished ServerTargets and reports what the user picks; it
 * neither checks nor stores an origin itself. The constructor builds the radio entries, selects
 * one and then adds the buttons, and selectedOrigin() later reads the origin back from the checked
 * entry. A test request leaves through testRequested(), while Cancel and Apply end the dialog with
 * Rejected and Accepted.
 */
#include "server_change_dialog.h"

#include "i18n/app_strings.h"
#include "ui/kit/plain_label.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString ServerChangeDialog::instruction =
    u"Sélectionnez la cible autorisée par la configuration actuelle."_s;

ServerChangeDialog::ServerChangeDialog(QWidget *anchor, const AppStrings &strings,
                                       const ServerTargets &targets)
    : OverlayDialog(anchor)
{
    setObjectName(u"server_change_dialog"_s);
    setTitle(strings.changeConnectedServer());
    setPanelMaximumWidth(560);
    auto *text = PlainLabel::create(instruction, this, u"server_change_instruction"_s);
    text->setWordWrap(true);
    contentLayout()->addWidget(text);

    _group = new QButtonGroup(this);
    _group->setExclusive(true);
    for (qsizetype i = 0; i < targets.targets.size(); ++i) {
        const QString &origin = targets.targets.at(i);
        // A radio button reads '&' as a mnemonic marker; origins are shown as they are. The mark
        // and its label follow the screen's direction, while the origin itself, an address, is
        // isolated to read left to right even in an Arabic line.
        auto *entry = new QRadioButton(u"\u2066"_s + QString(origin).replace(u'&', u"&&"_s) + u"\u2069"_s, this);
        entry->setObjectName(u"server_change_entry_%1"_s.arg(i));
        entry->setAccessibleName(origin);
        // The label holds doubled ampersands and isolation marks, so the plain origin is kept as a
        // property for selectedOrigin() to read.
        entry->setProperty("origin", origin);
        entry->setMinimumHeight(48);
        _group->addButton(entry, static_cast<int>(i));
        _entries.append(entry);
        contentLayout()->addWidget(entry);
    }
    // Must follow the loop, because select() looks the index up in _entries. With no targets the
    // default index 0 is out of range and nothing is checked.
    select(targets.selected);
    if (targets.targets.isEmpty()) {
        auto *reason = PlainLabel::create(ServerChangeController::noUsableTarget, this,
                                          u"server_change_no_target"_s);
        reason->setWordWrap(true);
        contentLayout()->addWidget(reason);
    }

    _cancel = addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"server_change_cancel"_s);
    _test = addActionButton(strings.test(), Buttons::Variant::Outlined, u"server_change_test"_s);
    _apply = addButton(strings.apply(), Buttons::Variant::Filled, Accepted, u"server_change_apply"_s);
    _cancel->setAccessibleName(strings.cancel());
    _test->setAccessibleName(strings.test());
    _apply->setAccessibleName(strings.apply());
    _test->setEnabled(!targets.targets.isEmpty());
    _apply->setEnabled(!targets.targets.isEmpty());
    connect(_test, &QPushButton::clicked, this, [this] {
        const QString origin = selectedOrigin();
        if (!origin.isEmpty())
            Q_EMIT testRequested(origin);
    });
}

QString ServerChangeDialog::selectedOrigin() const
{
    // With nothing checked the result is an empty string, which the Test handler takes as no
    // request.
    const QAbstractButton *checked = _group->checkedButton();
    return checked ? checked->property("origin").toString() : QString();
}

void ServerChangeDialog::select(int index)
{
    // An index outside the list keeps the present selection; a valid one unchecks the former entry
    // through the exclusive group.
    if (index >= 0 && index < _entries.size())
        _entries.at(index)->setChecked(true);
}
