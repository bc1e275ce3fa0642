/*
 * Shows a staff member's rights as three text lines with a hint below, drawn from the controller's
 * current state. A tap on refresh awaits the controller, then frees the button and renders; the
 * controller's changed signal and a language change lead to the same render, which also sets the
 * title and button texts the constructor left empty.
 */
#include "employee_rights_dialog.h"

#include "settings_hub_controller.h"

#include "core/detached.h"
#include "providers.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EmployeeRightsDialog::EmployeeRightsDialog(QWidget *anchor, SettingsHubController &controller,
                                           ServiceContainer &services)
    : OverlayDialog(anchor), _controller(controller), _services(services)
{
    setObjectName(u"employeeRightsDialog"_s);
    for (int i = 0; i < 3; ++i) {
        QLabel *line = PlainLabel::create({}, panel(), u"employeeRightsLine%1"_s.arg(i));
        line->setWordWrap(true);
        contentLayout()->addWidget(line);
        _lines << line;
    }
    _hint = PlainLabel::create(QString::fromUtf16(SettingsHubController::kRightsHint), panel(), u"employeeRightsHint"_s);
    _hint->setWordWrap(true);
    Theme::setTextRole(_hint, Theme::TextRole::Detail);
    contentLayout()->addWidget(_hint);
    _refresh = addActionButton({}, Buttons::Variant::Text, u"employeeRightsRefresh"_s);
    _close = addButton({}, Buttons::Variant::Filled, Accepted, u"employeeRightsClose"_s);
    connect(_refresh, &QPushButton::clicked, this, [this] {
        // A second tap while a refresh runs is dropped, so this dialog has one refresh under way
        // at a time.
        if (_refreshing)
            return;
        _refreshing = true;
        _refresh->setEnabled(false);
        QPointer<EmployeeRightsDialog> self(this);
        // Pointer and controller come in as parameters, which the coroutine keeps in its frame;
        // captures would live in the lambda object, gone once this statement ends.
        runDetached([](QPointer<EmployeeRightsDialog> self, SettingsHubController *controller) -> QCoro::Task<> {
            co_await controller->refreshRights();
            // The dialog may have been deleted during the await, so no member is touched before
            // this check.
            if (!self)
                co_return;
            self->_refreshing = false;
            self->_refresh->setEnabled(true);
            self->_render();
        }(self, &_controller));
    });
    connect(&_controller, &SettingsHubController::changed, this, [this] { _render(); });
    _render();
}

void EmployeeRightsDialog::retranslate()
{
    _render();
}

void EmployeeRightsDialog::_render()
{
    const AppStrings strings = _services.strings();
    setTitle(strings.employeeRights());
    const QStringList lines = SettingsHubController::rightsLines(strings, _controller.staff());
    // Stops at the shorter of the two lists, so a differing number of texts can't index past the
    // labels.
    for (int i = 0; i < _lines.size() && i < lines.size(); ++i)
        _lines.at(i)->setText(lines.at(i));
    Buttons::setPlainText(_refresh, strings.refreshLabel());
    Buttons::setPlainText(_close, strings.close());
}
