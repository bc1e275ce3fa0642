/*
 * Draws the updates page from its controller's state and sends the operator's clicks back to it.
 * The bar and a two-page stack (spinner, scrolled column) are built once, while the column of
 * cards is thrown away and built anew. The controller's changed signal lands in _rebuild, which
 * compares a key of the state with the one last shown and, when they match, just moves the
 * progress. Clicks start coroutines through _run and their effect returns through the same signal,
 * so the cards keep no state of their own.
 */
#include "updates_screen.h"

#include "core/detached.h"
#include "providers.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "update/updates_screen_controller.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcUpdatesScreen, "zanto.update.screen")

namespace {

// The colour as a "#rrggbb" string, ready to be put into a style sheet.
QString success()
{
    return Theme::toneText(Theme::Tone::Success).name();
}

QPixmap iconPixmap(Icon icon, const QColor &color, int px = 20)
{
    return Icons::pixmap(icon, color, px, QGuiApplication::layoutDirection());
}

// Callers cast layout() back to QVBoxLayout without a check, so the layout made here must keep
// that type.
QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would draw a border round each label in the card.
    frame->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; }"_s.arg(
        name, Theme::surface().name(), Theme::outlineVariant().name()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    return frame;
}

QLabel *boldLabel(const QString &text, QWidget *parent, const QString &name = {})
{
    QLabel *label = PlainLabel::create(text, parent, name);
    Theme::setTextRole(label, Theme::TextRole::RowTitle);
    label->setStyleSheet(u"font-weight: 700;"_s);
    return label;
}

QLabel *detailLabel(const QString &text, QWidget *parent, const QString &name = {})
{
    QLabel *label = PlainLabel::create(text, parent, name);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    return label;
}

QLabel *wrapped(const QString &text, QWidget *parent, const QString &name = {})
{
    QLabel *label = PlainLabel::create(text, parent, name);
    label->setWordWrap(true);
    return label;
}

} // namespace

UpdatesScreen::UpdatesScreen(ServiceContainer &services, UpdatesScreenDeps deps, QWidget *parent)
    : Page(parent), _labels(UpdateLabels::of(services.locale()))
{
    setObjectName(u"updates_screen"_s);
    // This has to come before deps.service is moved into the controller below.
    if (!deps.service.factory)
        deps.service.factory = &services.httpFactory();
    // The controller gets its own copy of the settings, and an empty object when the stored value
    // is missing or of another type, so it can look up members without a type check.
    const Json &stored = jsonMember(services.terminalConfig().state(), "settings");
    _controller = new UpdatesScreenController(services.config().baseUrl, _labels,
                                              stored.is_object() ? stored : Json::object(),
                                              std::move(deps.service), std::move(deps.installer), {}, this);
    // A prompter handed in stays the caller's and must outlive the screen; one made here is owned
    // by _ownPrompter, and _prompter points to whichever is in use.
    if (!deps.prompter) {
        _ownPrompter = std::make_unique<OverlayPrompter>(this);
        deps.prompter = _ownPrompter.get();
    }
    _prompter = deps.prompter;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new AppBar(_labels.title, this);
    _refresh = iconButton(Icon::Refresh, _labels.refresh, _bar, u"updates_refresh"_s);
    connect(_refresh, &QToolButton::clicked, this, [this] { _run(_controller->_load()); });
    _bar->addAction(_refresh);
    layout->addWidget(_bar);

    // _rebuild picks the pages by index: the spinner must be added first (0) and the scroll area
    // second (1).
    _stack = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new QProgressBar(spinnerPage);
    spinner->setObjectName(u"updates_spinner"_s);
    // An empty range turns the bar into a busy indicator that shows no amount.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerLayout->addStretch(1);
    _stack->addWidget(spinnerPage);
    _scroll = new QScrollArea(_stack);
    _scroll->setObjectName(u"updates_list"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    KineticScroll::enable(_scroll);
    _stack->addWidget(_scroll);
    layout->addWidget(_stack, 1);

    // The signal is connected before the load starts, so no change made by the load is missed. The
    // _rebuild in between draws the state the controller starts with; it cannot be skipped as
    // already shown, since _shownKey is still empty and a key has at least its separators.
    connect(_controller, &UpdatesScreenController::changed, this, &UpdatesScreen::_rebuild);
    _rebuild();
    _run(_controller->_load());
}

// Defined here because the header only forward-declares Prompter, and the unique_ptr needs the
// complete type to delete it.
UpdatesScreen::~UpdatesScreen() = default;

// Starts a task nobody awaits, for use from slots, which cannot co_await. The task's outcome is
// not returned to the caller; what the screen shows comes from the controller.
void UpdatesScreen::_run(QCoro::Task<> task)
{
    runDetached(std::move(task), LogWarning(lcUpdatesScreen));
}

// Joins the state that decides which cards exist and what they say. Idle, with no error, a status
// of value 0, three releases in the history and nothing else known, it gives "0|0|-|-|0|3".
// Progress is left out on purpose: with it, each step of a download would rebuild the column. A
// new piece of state shown on a card belongs in here, or its change would not reach the screen.
QString UpdatesScreen::_structureKey() const
{
    const auto &c = *_controller;
    QStringList key{QString::number(c.isLoading()), QString::number(c.isBusy()),
                    c.downloadingVersion().value_or(u"-"_s), c.error().value_or(u"-"_s),
                    QString::number(static_cast<int>(c.status())), QString::number(c.history().size())};
    if (c.latest())
        key.append(c.latest()->displayVersion());
    if (c.installed())
        key.append(c.installed()->version);
    // The hash stands beside the file name so that a file replaced under the same name still
    // changes the key.
    for (const auto &artifact : c.artifacts())
        key.append(artifact.file + artifact.release.sha256);
    return key.join(u'|');
}

// Writes the progress into the widgets of the available card, if there are any. Both pointers are
// QPointers and turn null when the card is deleted. The bar truncates to thousandths and the text
// rounds to whole percents: 0.4567 sets the bar to 456 and the text to "46 %".
void UpdatesScreen::_updateProgress()
{
    const double progress = _controller->progress();
    if (_progressBar)
        _progressBar->setValue(static_cast<int>(progress * 1000));
    if (_progressText)
        _progressText->setText(QString::number(std::lround(progress * 100)) + u" %"_s);
}

// Runs on every change of the controller. The order matters: the refresh button first, then the
// cheap way out for an unchanged key, then the spinner, and only then a full new column.
void UpdatesScreen::_rebuild()
{
    const auto &c = *_controller;
    _refresh->setEnabled(!c.isLoading() && !c.isBusy());
    const QString key = _structureKey();
    if (key == _shownKey) {
        _updateProgress();
        return;
    }
    // Stored before the loading return as well: the key then holds the loading flag, so the change
    // that ends the load differs from it and builds the column.
    _shownKey = key;
    // The former column stays in the scroll area behind the spinner until the load has ended.
    if (c.isLoading()) {
        _stack->setCurrentIndex(0);
        return;
    }
    _stack->setCurrentIndex(1);

    // Made without a parent, like the cards below: adding a card to the column's layout gives it
    // to this widget, and setWidget() at the end gives this widget to the scroll area.
    auto *content = new QWidget;
    content->setObjectName(u"updates_content"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    column->addWidget(_infoCard());
    if (c.error())
        column->addWidget(_messageBox(*c.error(), true, u"updates_error"_s));
    // The dereferences set the terms for the controller: Available requires latest() to be set,
    // and Pending requires in addition an artifact of that same version.
    switch (c.status()) {
    case UpdatesScreenController::Status::Available:
        column->addWidget(_availableCard(*c.latest()));
        break;
    case UpdatesScreenController::Status::Pending:
        column->addWidget(_pendingCard(*c._artifactFor(c.latest()->version)));
        break;
    case UpdatesScreenController::Status::UpToDate:
        column->addWidget(_messageBox(_labels.upToDate, false, u"updates_up_to_date"_s));
        break;
    case UpdatesScreenController::Status::None:
        break;
    }

    // The two lists keep their titles when they are empty, with a line of text in place of the
    // cards.
    column->addWidget(_sectionTitle(_labels.downloadedFiles, u"updates_downloads_title"_s));
    if (c.artifacts().isEmpty())
        column->addWidget(wrapped(_labels.noDownloads, content, u"updates_no_downloads"_s));
    for (const DownloadedArtifact &artifact : c.artifacts())
        column->addWidget(_artifactCard(artifact));

    column->addWidget(_sectionTitle(_labels.versionHistory, u"updates_history_title"_s));
    if (c.history().isEmpty())
        column->addWidget(wrapped(_labels.noReleases, content, u"updates_no_releases"_s));
    for (const AppRelease &release : c.history())
        column->addWidget(_releaseCard(release));
    column->addStretch(1);

    // The scroll area deletes its former content here, and the old progress widgets with it. The
    // progress is written afterwards, so that a new bar starts at the current value instead of
    // staying empty until the next change, and the pointers to deleted ones are already null.
    _scroll->setWidget(content);
    _updateProgress();
}

// The label has no parent until the caller adds it to a layout. Its top margin of 8 adds to the
// column's spacing of 12, which sets a section 20 pixels off from what precedes it.
QWidget *UpdatesScreen::_sectionTitle(const QString &text, const QString &name)
{
    QLabel *label = PlainLabel::create(text, nullptr, name);
    Theme::setTextRole(label, Theme::TextRole::Title);
    label->setWordWrap(true);
    label->setContentsMargins(0, 8, 0, 0);
    return label;
}

QWidget *UpdatesScreen::_infoCard()
{
    const auto &c = *_controller;
    QFrame *frame = card(nullptr, u"updates_info_card"_s);
    // Adds one line to the card: icon, caption, value. The lambda captures by reference and is
    // used only inside this method.
    auto addRow = [&](Icon icon, const QString &label, const QString &value,
                      const QString &name, bool green) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *iconLabel = new QLabel(frame);
        iconLabel->setPixmap(iconPixmap(icon, Theme::onSurfaceVariant()));
        row->addWidget(iconLabel);
        QLabel *caption = PlainLabel::create(label, frame);
        // With the Minimum policy the caption cannot shrink below its text, so in a narrow row it
        // is the value that gives way.
        caption->setWordWrap(false);
        caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        row->addWidget(caption);
        // One line, cut with an ellipsis when the row is too narrow.
        PlainLabel *valueLabel = PlainLabel::create(value, frame, name);
        valueLabel->setElideMode(Qt::ElideRight);
        valueLabel->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        // The tooltip and the accessible name carry the whole value, which the elided label may
        // show only in part.
        valueLabel->setToolTip(value);
        QFont bold = valueLabel->font();
        bold.setBold(true);
        valueLabel->setFont(bold);
        if (green)
            valueLabel->setStyleSheet(u"color: %1;"_s.arg(success()));
        valueLabel->setAccessibleName(value);
        row->addWidget(valueLabel, 1);
        static_cast<QVBoxLayout *>(frame->layout())->addLayout(row);
    };
    addRow(Icon::PointOfSale, _labels.installedVersion,
           c.installed() ? c.installed()->version : u"—"_s, u"updates_installed_value"_s, false);
    // The value turns green when the controller sees an update; a version that is not known shows
    // as a dash.
    addRow(Icon::Sync, _labels.latestVersion,
           c.latest() ? _labels.isolated(c.latest()->displayVersion()) : u"—"_s, u"updates_latest_value"_s, c._hasUpdate());
    // Without an update window the row is left out, not shown with a dash as the versions are.
    if (const auto window = c.windowText())
        addRow(Icon::Schedule, _labels.updateWindow, *window,
               u"updates_window_value"_s, false);
    return frame;
}

// A tinted box with an icon and a text, in the error tone or the success tone. The text label
// takes the box's name with "_text" added, so "updates_error" holds "updates_error_text".
QWidget *UpdatesScreen::_messageBox(const QString &text, bool error, const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    const Theme::Tone tone = error ? Theme::Tone::Error : Theme::Tone::Success;
    const QColor color = Theme::toneText(tone);
    // The background is bound to the box by its name, while the QLabel rule is meant to reach the
    // labels inside.
    frame->setStyleSheet(u"QFrame#%1 { background: %2; } QLabel { color: %3; }"_s.arg(
        name, Theme::toneBackground(tone).name(), color.name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    auto *icon = new QLabel(frame);
    icon->setPixmap(iconPixmap(error ? Icon::Error : Icon::CheckCircle, color));
    row->addWidget(icon);
    row->addWidget(wrapped(text, frame, name + u"_text"_s), 1);
    return frame;
}

// The card of a release that can be downloaded. While that release is downloading it also holds
// the progress row, and it sets _progressBar and _progressText for _updateProgress to fill.
QWidget *UpdatesScreen::_availableCard(const AppRelease &latest)
{
    const auto &c = *_controller;
    QFrame *frame = card(nullptr, u"updates_available_card"_s);
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    title->addWidget(PlainLabel::create(_labels.updateAvailable + u" · "_s, frame));
    title->addWidget(boldLabel(_labels.isolated(latest.displayVersion()), frame));
    title->addStretch(1);
    layout->addLayout(title);
    // Notes made of white space alone count as none and leave no empty line.
    if (latest.notes && !latest.notes->trimmed().isEmpty())
        layout->addWidget(wrapped(latest.notes->trimmed(), frame, u"updates_available_notes"_s));
    const QString subtitle = UpdatesScreenController::_subtitle(latest);
    if (!subtitle.isEmpty())
        layout->addWidget(detailLabel(subtitle, frame, u"updates_available_subtitle"_s));
    // An empty optional equals no version, so this is false when nothing is downloading, and also
    // when the download is of another release.
    const bool downloading = c.downloadingVersion() == latest.version;
    if (downloading) {
        auto *row = new QHBoxLayout;
        _progressBar = new QProgressBar(frame);
        _progressBar->setObjectName(u"updates_progress"_s);
        // Thousandths rather than percents let the bar move in finer steps; _updateProgress
        // multiplies by the same 1000, so the two must change together.
        _progressBar->setRange(0, 1000);
        _progressBar->setTextVisible(false);
        row->addWidget(_progressBar, 1);
        _progressText = PlainLabel::create(QString(), frame, u"updates_progress_text"_s);
        row->addWidget(_progressText);
        layout->addLayout(row);
    }
    const QString text = downloading ? _labels.downloadingUpdate : _labels.downloadAndInstall;
    QPushButton *button = Buttons::filled(text, frame, u"updates_download_install"_s);
    button->setAccessibleName(text);
    button->setEnabled(!downloading);
    // The release is captured by value: the reference belongs to the caller, and the click comes
    // long after this method has returned.
    connect(button, &QPushButton::clicked, this, [this, latest] { _run(_controller->_install(latest)); });
    layout->addWidget(button, 0, Qt::AlignLeading);
    return frame;
}

// The card of a release whose installer is already on disk: it installs that file, with no
// download and so no progress row. The button is disabled while the controller is busy, and the
// busy flag is part of the key, so the card is rebuilt when it changes.
QWidget *UpdatesScreen::_pendingCard(const DownloadedArtifact &artifact)
{
    QFrame *frame = card(nullptr, u"updates_pending_card"_s);
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    title->addWidget(PlainLabel::create(_labels.downloadedFile + u" · "_s, frame));
    title->addWidget(boldLabel(_labels.isolated(artifact.release.displayVersion()), frame));
    title->addStretch(1);
    layout->addLayout(title);
    const QString subtitle = UpdatesScreenController::_subtitle(artifact.release);
    if (!subtitle.isEmpty())
        layout->addWidget(detailLabel(subtitle, frame));
    QPushButton *button = Buttons::filled(_labels.installNow, frame, u"updates_install_now"_s);
    button->setAccessibleName(_labels.installNow);
    button->setEnabled(!_controller->isBusy());
    connect(button, &QPushButton::clicked, this,
            [this, artifact] { _run(_controller->_installArtifact(artifact)); });
    layout->addWidget(button, 0, Qt::AlignLeading);
    return frame;
}

QWidget *UpdatesScreen::_artifactCard(const DownloadedArtifact &artifact)
{
    QFrame *frame = card(nullptr, u"updates_artifact_card"_s);
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    QLabel *title = boldLabel(_labels.downloadedFile + u' ' + _labels.isolated(artifact.release.displayVersion()), frame,
                              u"updates_artifact_title"_s);
    title->setWordWrap(true);
    // Room for two wrapped lines and 4 pixels to spare: a line spacing of 20 gives 44. A longer
    // title is cut off there and does not stretch the card.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(title);
    const QString subtitle = UpdatesScreenController::_subtitle(artifact.release);
    if (!subtitle.isEmpty())
        texts->addWidget(detailLabel(subtitle, frame, u"updates_artifact_subtitle"_s));
    top->addLayout(texts, 1);
    QToolButton *remove = iconButton(Icon::Delete, _labels.deleteLabel, frame, u"updates_artifact_delete"_s);
    remove->setEnabled(!_controller->isBusy());
    // Deleting goes through the screen's own coroutine because it has to ask first; installing
    // goes straight to the controller.
    connect(remove, &QToolButton::clicked, this, [this, artifact] { _run(_deleteArtifact(artifact)); });
    top->addWidget(remove, 0, Qt::AlignTop);
    layout->addLayout(top);
    QPushButton *button = Buttons::outlined(_labels.install, frame, u"updates_artifact_install"_s);
    button->setAccessibleName(_labels.install);
    button->setEnabled(!_controller->isBusy());
    connect(button, &QPushButton::clicked, this,
            [this, artifact] { _run(_controller->_installArtifact(artifact)); });
    layout->addWidget(button, 0, Qt::AlignLeading);
    return frame;
}

// One entry of the version history. The installed version gets a check mark and a badge and no
// install button; any other gets a download mark and the button.
QWidget *UpdatesScreen::_releaseCard(const AppRelease &release)
{
    const bool installed = _controller->isInstalledVersion(release);
    QFrame *frame = card(nullptr, u"updates_release_card"_s);
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    auto *top = new QHBoxLayout;
    auto *mark = new QLabel(frame);
    mark->setObjectName(u"updates_release_mark"_s);
    if (installed)
        mark->setPixmap(iconPixmap(Icon::CheckCircle, Theme::toneText(Theme::Tone::Success)));
    else
        mark->setPixmap(iconPixmap(Icon::Download, Theme::primary()));
    top->addWidget(mark);
    top->addWidget(boldLabel(_labels.versionLabel + u' ' + _labels.isolated(release.displayVersion()), frame,
                             u"updates_release_title"_s),
                   1);
    if (installed) {
        QLabel *chip = PlainLabel::create(_labels.installedBadge, frame, u"updates_installed_badge"_s);
        Theme::setTextRole(chip, Theme::TextRole::Detail);
        chip->setStyleSheet(u"background: %1; color: %2; padding: 2px 8px;"_s.arg(
            Theme::toneBackground(Theme::Tone::Success).name(), success()));
        top->addWidget(chip);
    }
    layout->addLayout(top);
    if (release.notes && !release.notes->trimmed().isEmpty())
        layout->addWidget(wrapped(release.notes->trimmed(), frame, u"updates_release_notes"_s));
    const QString subtitle = UpdatesScreenController::_subtitle(release);
    if (!subtitle.isEmpty())
        layout->addWidget(detailLabel(subtitle, frame, u"updates_release_subtitle"_s));
    if (!installed) {
        QPushButton *button = Buttons::outlined(_labels.install, frame, u"updates_release_install"_s);
        button->setAccessibleName(_labels.install);
        button->setEnabled(!_controller->isBusy());
        // The artifact is looked up at the click, not when the card is built: if the installer for
        // this version is on disk by then, that file is used, otherwise the release goes through
        // _install.
        connect(button, &QPushButton::clicked, this, [this, release] {
            if (const auto artifact = _controller->_artifactFor(release.version))
                _run(_controller->_installArtifact(*artifact));
            else
                _run(_controller->_install(release));
        });
        layout->addWidget(button, 0, Qt::AlignLeading);
    }
    return frame;
}

// The artifact is taken by value so that it lives in the coroutine's frame. The card whose button
// started this may be rebuilt while the question is open, and a reference into it would then
// dangle.
QCoro::Task<> UpdatesScreen::_deleteArtifact(DownloadedArtifact artifact)
{
    // The screen can be closed while the question waits for its answer. The guard lives in the
    // frame and is tested before any member is touched again.
    QPointer<UpdatesScreen> self(this);
    ConfirmRequest request;
    request.title = _labels.deleteTitle;
    request.message = _labels.deleteBody;
    request.confirmText = _labels.deleteLabel;
    request.cancelText = _labels.cancel;
    request.destructive = true;
    const bool confirmed = co_await _prompter->confirm(request);
    if (!self || !confirmed)
        co_return;
    // Nothing after this await uses the screen, so the guard needs no second test.
    co_await _controller->_deleteConfirmed(artifact);
}
