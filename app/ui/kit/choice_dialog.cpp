#include "ui/kit/choice_dialog.h"

#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

ChoiceDialog::ChoiceDialog(QWidget *anchor, const ChoiceRequest &request) : OverlayDialog(anchor)
{
    const auto named = [&request](const char16_t *part) {
        return request.name.isEmpty() ? QString() : request.name + QString::fromUtf16(part);
    };
    setObjectName(named(u"_dialog"));
    setPanelMaximumWidth(480);
    setDismissible(request.dismissible);
    setTitle(request.title);

    auto *message = PlainLabel::create(request.message, this, named(u"_message"));
    message->setWordWrap(true);
    contentLayout()->addWidget(message);

    if (request.progress) {
        const double fraction = std::clamp(*request.progress, 0.0, 1.0);
        auto *bar = new QProgressBar(this);
        bar->setObjectName(named(u"_progress"));
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(fraction * 1000));
        bar->setTextVisible(false);
        contentLayout()->addWidget(bar);
        contentLayout()->addWidget(
            PlainLabel::create(QString::number(std::lround(fraction * 100)) + u" %"_s, this, named(u"_percent")));
    }
    if (request.error) {
        auto *error = PlainLabel::create(*request.error, this, named(u"_error"));
        error->setWordWrap(true);
        Theme::setTextRole(error, Theme::TextRole::Error);
        contentLayout()->addWidget(error);
    }

    for (qsizetype i = 0; i < request.actions.size(); ++i) {
        const ChoiceRequest::Action &action = request.actions.at(i);
        addButton(action.text, Buttons::Variant::Filled, kFirstAction + static_cast<int>(i), action.name);
    }
    addButton(request.closeText, Buttons::Variant::Text, Rejected, named(u"_close"));
}

QCoro::Task<std::optional<int>> ChoiceDialog::ask(QWidget *anchor, ChoiceRequest request)
{
    if (!anchor)
        co_return std::nullopt;
    const int result = co_await showOverlay(new ChoiceDialog(anchor, request));
    const qsizetype index = result - kFirstAction;
    if (index < 0 || index >= request.actions.size())
        co_return std::nullopt;
    co_return request.actions.at(index).value;
}
