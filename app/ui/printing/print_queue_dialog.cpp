/*
 * Builds the print queue dialog around a controller it owns and forwards taps to it. The header,
 * the two tabs and the buttons are created first and connected to the controller's signals, and
 * only then does the outbox watch start. From there on the controller's signals drive the
 * redrawing: headerChanged refreshes the top lines, busyChanged the two action buttons, and notice
 * becomes a snack bar. showPrintQueueDialog() is the way in: it creates the dialog, queues the
 * loading on the event loop and waits for the overlay.
 */
#include "ui/printing/print_queue_dialog.h"

#include "core/detached.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/printing/print_queue_local_tab.h"
#include "ui/printing/print_queue_look.h"
#include "ui/printing/print_queue_server_tab.h"
#include "ui/ticket_preview_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrintQueueDialog, "zanto.print_queue.dialog")

namespace {

constexpr std::chrono::milliseconds toastDuration{4000};

// The dialog's content is 700 by 560 where the screen allows; on a narrower screen (a portrait
// till is 768 px wide) it takes the width there is rather than running off the edge.
class SizedContent final : public QWidget
{
public:
    explicit SizedContent(QWidget *parent) : QWidget(parent) { setMinimumHeight(560); }
    // At least 560 high; taller when the jobs need it (Arabic lines are taller), up to what the
    // window gives, where the lists scroll.
    QSize sizeHint() const override { return {700, std::max(560, QWidget::sizeHint().height())}; }
    // The smaller minimum width lets a layout squeeze the content below its preferred 700, down to
    // 320, while the height stays at 560 or more.
    QSize minimumSizeHint() const override { return {320, 560}; }
};

} // namespace

PrintQueueDialog::PrintQueueDialog(QWidget *anchor, PrintQueueServices services, AppStrings strings)
    : OverlayDialog(anchor)
{
    setObjectName(u"printQueueDialog"_s);
    // This has to come before services and strings are moved into the controller. The lambda takes
    // its own copy of strings, and its guarded pointer yields null instead of a dangling parent if
    // the dialog has gone.
    if (!services.previewTicket) {
        QPointer<PrintQueueDialog> self(this);
        services.previewTicket = [self, strings](QString html) {
            return showTicketPreviewDialog(self.data(), std::move(html), strings);
        };
    }
    // As a QObject child the controller is deleted with the dialog. It must exist before the tabs,
    // which are given a reference to it.
    _controller = new PrintQueueController(std::move(services), std::move(strings), this);
    // The strings parameter has been moved from, so the texts are read from the controller's copy
    // from here on.
    const AppStrings &texts = _controller->strings();

    setTitleIcon(Icon::Print);
    setTitle(texts.printQueue());
    setPanelMaximumWidth(760);

    auto *content = new SizedContent(panel());
    content->setObjectName(u"printQueueContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    _version = PlainLabel::create({}, content, u"printQueueVersion"_s);
    Theme::setTextRole(_version, Theme::TextRole::Detail);
    _version->hide();
    column->addWidget(_version);

    _receiptLine = PlainLabel::create({}, content, u"printQueueReceiptLine"_s);
    Theme::setTextRole(_receiptLine, Theme::TextRole::Detail);
    _receiptLine->setWordWrap(true);
    _receiptLine->hide();
    column->addWidget(_receiptLine);

    _agentNotice = new QFrame(content);
    _agentNotice->setObjectName(u"printQueueAgentNotice"_s);
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // also paint the icon and text labels inside it.
    _agentNotice->setStyleSheet(u"QFrame#printQueueAgentNotice { background: %1; }"_s.arg(
        Theme::toneBackground(Theme::Tone::Primary).name()));
    auto *notice = new QHBoxLayout(_agentNotice);
    notice->addWidget(printQueueNoticeIcon(Icon::Info, Theme::toneText(Theme::Tone::Primary), _agentNotice));
    QLabel *noticeText = PlainLabel::create(texts.printQueueAgentNotice(), _agentNotice,
                                            u"printQueueAgentNoticeText"_s);
    noticeText->setWordWrap(true);
    notice->addWidget(noticeText, 1);
    _agentNotice->hide();
    column->addWidget(_agentNotice);

    auto *tabs = new QTabWidget(content);
    tabs->setObjectName(u"printQueueTabs"_s);
    tabs->addTab(new PrintQueueLocalTab(*_controller, tabs), texts.printQueueLocalTab());
    tabs->addTab(new PrintQueueServerTab(*_controller, tabs), texts.printQueueServerTab());
    column->addWidget(tabs, 1);
    contentLayout()->addWidget(content, 1);

    _retryAllButton = addActionButton(texts.printQueueRetryAll(), Buttons::Variant::Text, u"printQueueRetryAll"_s);
    _retryAllButton->setIcon(iconFor(Icon::Refresh, Theme::primary()));
    // The slot can't await, so the coroutine is handed to start(), which logs what escapes. The
    // same holds for the clear button.
    connect(_retryAllButton, &QPushButton::clicked, this,
            [this] { PrintQueueController::start(_controller->retryAll()); });
    _clearButton = addActionButton(texts.printQueueClear(), Buttons::Variant::Text, u"printQueueClear"_s);
    _clearButton->setIcon(iconFor(Icon::DeleteSweep, Theme::error()));
    _clearButton->setStyleSheet(u"color: "_s + Theme::error().name() + u';');
    connect(_clearButton, &QPushButton::clicked, this,
            [this] { PrintQueueController::start(_controller->clearQueue()); });
    addButton(texts.close(), Buttons::Variant::Filled, Rejected, u"printQueueClose"_s);

    connect(_controller, &PrintQueueController::headerChanged, this, &PrintQueueDialog::_renderHeader);
    // Greying the buttons only mirrors the busy flag; the controller's own checks are what refuse
    // a second action.
    connect(_controller, &PrintQueueController::busyChanged, this, [this] {
        _retryAllButton->setEnabled(!_controller->isBusy());
        _clearButton->setEnabled(!_controller->isBusy());
    });
    connect(_controller, &PrintQueueController::notice, this, &PrintQueueDialog::_toast);
    // The tabs connected their slots in their constructors, so rows delivered right away already
    // find a listener.
    _controller->watchQueue();
    // Nothing is loaded yet, so this first pass leaves the version, the receipt line and the agent
    // notice hidden.
    _renderHeader();
}

PrintQueueDialog::~PrintQueueDialog() = default;

QCoro::Task<> PrintQueueDialog::load()
{
    // No coroutine of its own: the controller's task is passed straight to the caller.
    return _controller->load();
}

void PrintQueueDialog::_renderHeader()
{
    const std::optional<QString> &version = _controller->applicationVersion();
    // The version is judged apart from the loaded flag, since load() can succeed without one. A
    // version "2.4.1" is shown as "v2.4.1".
    _version->setVisible(version.has_value());
    if (version)
        _version->setText(u"v"_s + *version);
    const bool loaded = _controller->isLoaded();
    _receiptLine->setVisible(loaded);
    if (loaded)
        _receiptLine->setText(_controller->receiptLine());
    _agentNotice->setVisible(_controller->showsAgentNotice());
}

void PrintQueueDialog::_toast(const QString &message)
{
    // An action may finish after the dialog was closed but before it is deleted; its message is
    // then dropped.
    if (!isOpen())
        return;
    showDismissibleSnackBar(SnackBarMessenger::of(this), _controller->strings().close(), message, std::nullopt,
                            toastDuration);
}

QCoro::Task<> showPrintQueueDialog(QWidget *context, PrintQueueServices services, AppStrings strings)
{
    // Without a widget to open over, the task completes at once and no dialog is made.
    if (!context)
        co_return;
    auto *dialog = new PrintQueueDialog(context, std::move(services), std::move(strings));
    // The dialog is also the timer's context object, so Qt drops the call if the dialog is
    // destroyed before the event loop gets to it.
    QPointer<PrintQueueDialog> guard(dialog);
    // The reads start after the first frame, so the dialog shows at once.
    QTimer::singleShot(0, dialog, [guard] {
        // Loading runs detached, so it goes on beside the wait for closing below, and an exception
        // from it is logged instead of reaching the caller.
        if (guard)
            runDetached(guard->load(), LogWarning(lcPrintQueueDialog));
    });
    co_await showOverlay(dialog);
}
