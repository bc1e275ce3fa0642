/*
 * Keeps a child widget and an update banner in one area and lets the controller decide whether the
 * banner shows. The controller's changed signal leads to _refresh, which hides the banner or
 * fills, shows and places it, reserving its strip through the contents margins. The setters pass
 * new inputs on to the controller. An action chosen in the details ends in the same install() and
 * retry() as the banner's own signals.
 */
#include "update_gate.h"

#include "core/detached.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/update/update_banner.h"
#include "ui/update/update_details.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcGateView, "zanto.update.banner")

namespace {
constexpr int kBannerMargin = 8;
}

UpdateGate::UpdateGate(QWidget *child, QString baseUrl, bool disabled, QWidget *parent,
                       UpdateGateOptions options, Prompter *prompter)
    : QWidget(parent), _child(child),
      _controller(new UpdateGateController(std::move(baseUrl), disabled, std::move(options), {}, this)),
      _banner(new UpdateBanner(this)), _ownPrompter(prompter ? nullptr : std::make_unique<OverlayPrompter>(this)),
      _prompter(prompter ? prompter : _ownPrompter.get()), _applicationState(QGuiApplication::applicationState())
{
    setObjectName(u"update_gate"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_child)
        layout->addWidget(_child);
    // The banner is not in the layout: _placeBanner sets its geometry by hand.
    _banner->hide();

    connect(_controller, &UpdateGateController::changed, this, &UpdateGate::_refresh);
    connect(_banner, &UpdateBanner::tapped, this, [this] {
        runDetached(openDetails(), LogWarning(lcGateView));
    });
    connect(_banner, &UpdateBanner::installRequested, _controller, &UpdateGateController::install);
    connect(_banner, &UpdateBanner::retryRequested, _controller, &UpdateGateController::retry);
    // Only a change into the active state counts as a resume: Inactive to Active calls
    // onResumed(), Active to Active does not. The state before the first signal was read in the
    // constructor.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool resumed = state == Qt::ApplicationActive && _applicationState != Qt::ApplicationActive;
        _applicationState = state;
        if (resumed)
            _controller->onResumed();
    });
    // The root view hands the first inputs right after building the gate; the first check waits
    // for them.
    QTimer::singleShot(0, _controller, &UpdateGateController::start);
}

UpdateGate::~UpdateGate() = default;

// The direct _refresh puts the new labels on a banner that is already showing.
void UpdateGate::setLanguage(const QString &language)
{
    _language = language;
    _controller->setLabels(UpdateLabels::of(language));
    _refresh();
}

// setInputs takes both inputs at once, so this setter and setBaseUrl each pass the other one back
// as it stands.
void UpdateGate::setSettings(Json settings)
{
    _controller->setInputs(_controller->baseUrl(), settings);
}

void UpdateGate::setBaseUrl(const QString &baseUrl)
{
    _controller->setInputs(baseUrl, _controller->settings());
}

void UpdateGate::setBusy(bool busy)
{
    _controller->setBusy(busy);
}

void UpdateGate::_refresh()
{
    if (!_controller->showsBanner()) {
        _banner->hide();
        // Gives the banner's strip back to the child.
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    _banner->refresh(*_controller, _config.bannerColor);
    _banner->show();
    _banner->raise();
    _placeBanner();
}

void UpdateGate::_placeBanner()
{
    // The banner keeps the top-left corner in both text directions. Its text wraps: its height
    // is the one its width gives.
    const int width = std::min(UpdateBanner::maximumWidth, std::max(0, this->width() - 2 * kBannerMargin));
    // The width is fixed first because the height follows from it. A gate 200 wide leaves 184 at
    // most; one narrower than 16 gives 0, not a negative width.
    _banner->setFixedWidth(width);
    QLayout *layout = _banner->layout();
    const int height = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                             : _banner->sizeHint().height();
    _banner->setFixedHeight(height);
    _banner->move(kBannerMargin, kBannerMargin);
    // The screen starts under the banner: floating over it, the banner hid the screen's title
    // and the buttons of its bar.
    setContentsMargins(0, height + 2 * kBannerMargin, 0, 0);
}

// A new width can wrap the banner's text differently, so its height and the child's top margin are
// worked out again.
void UpdateGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_banner->isVisible())
        _placeBanner();
}

QCoro::Task<> UpdateGate::openDetails()
{
    if (!_controller->showsBanner())
        co_return;
    // The gate may be destroyed while the details are open; the guard is tested before the
    // controller is used. No answer, or an action other than the two below, changes nothing.
    QPointer<UpdateGate> self(this);
    const std::optional<int> action = co_await _prompter->choose(UpdateDetails::request(*_controller));
    if (!self || !action)
        co_return;
    if (*action == UpdateDetails::Install)
        _controller->install();
    else if (*action == UpdateDetails::Retry)
        _controller->retry();
}
