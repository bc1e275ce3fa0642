/*
 * Limits printer notices to one per gap and builds their text from a diagnosis of the printer.
 * Both notify() forms and the callables from capture() end in the static notifyWith(), which works
 * on the shared state alone and so can finish after the notifier is destroyed. The time is stamped
 * before the diagnosis is awaited, and the messenger is checked after it.
 */
#include "ui/sales/printer_issue_notifier.h"

#include "printing/print_service.h"
#include "printing/printer_diagnostic.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"

using namespace Qt::StringLiterals;

// Held by the notifier, by captured callables and by running notices. The service is a plain
// pointer, so it must outlive all of them.
struct PrinterIssueNotifier::State
{
    PrintService *service = nullptr;
    AppStrings strings;
    MonotonicClock clock;
    std::optional<std::chrono::steady_clock::time_point> last;
    QPointer<SnackBarMessenger> messenger;
    std::function<void()> onSettings;
    bool hasDefaults = false;
};

PrinterIssueNotifier::PrinterIssueNotifier(PrintService &service, AppStrings strings, MonotonicClock clock)
    : _state(std::make_shared<State>(State{&service, std::move(strings), std::move(clock), {}, {}, {}, false}))
{
    if (!_state->clock)
        _state->clock = [] { return std::chrono::steady_clock::now(); };
}

void PrinterIssueNotifier::setDefaults(QPointer<SnackBarMessenger> messenger, std::function<void()> onSettings)
{
    _state->messenger = std::move(messenger);
    _state->onSettings = std::move(onSettings);
    _state->hasDefaults = true;
}

void PrinterIssueNotifier::setStrings(AppStrings strings)
{
    _state->strings = std::move(strings);
}

// Callables captured earlier keep their own copies; this affects only calls that still fall back
// on the defaults.
void PrinterIssueNotifier::dropDefaults()
{
    _state->messenger.clear();
    _state->onSettings = {};
    _state->hasDefaults = false;
}

// The comparison is strict: at 4:59 after the last notice this is true, at exactly 5:00 false.
// Before the first notice it is false.
bool PrinterIssueNotifier::throttled() const
{
    return _state->last && _state->clock() - *_state->last < gap;
}

QCoro::Task<> PrinterIssueNotifier::notify(Arguments arguments)
{
    return notifyWith(_state, std::move(arguments));
}

QCoro::Task<> PrinterIssueNotifier::notify()
{
    return notifyWith(_state, Arguments());
}

// Sets every argument, even a null messenger or an empty action, so defaults set later never
// replace what was captured. The lambda holds the state, not this.
std::function<QCoro::Task<>()> PrinterIssueNotifier::capture() const
{
    Arguments captured;
    captured.messenger = _state->messenger;
    captured.onSettings = _state->onSettings;
    captured.service = _state->service;
    captured.strings = _state->strings;
    return [state = _state, captured]() { return notifyWith(state, captured); };
}

QCoro::Task<> PrinterIssueNotifier::notifyWith(std::shared_ptr<State> state, Arguments arguments)
{
    const auto now = state->clock();
    // Because the stamp precedes the wait below, a second call made during the diagnosis stops
    // here.
    if (state->last && now - *state->last < gap)
        co_return;
    // Stored before anything else: the 5 minutes run even when no notice can be shown.
    state->last = now;
    // An argument that is present but null still wins over the default; only an absent one falls
    // back. These copies also keep a later setStrings() or dropDefaults() from changing a notice
    // under way.
    const QPointer<SnackBarMessenger> messenger =
        arguments.messenger ? *arguments.messenger : state->messenger;
    std::function<void()> onSettings = arguments.onSettings ? *arguments.onSettings : state->onSettings;
    PrintService *service = arguments.service ? arguments.service : state->service;
    const AppStrings strings = arguments.strings ? *arguments.strings : state->strings;
    const PrinterDiagnostic diagnostic = co_await service->diagnosePrinter();
    // The messenger may have been destroyed during the diagnosis; the QPointer is then null.
    if (!messenger)
        co_return;
    std::optional<SnackBarAction> action;
    if (onSettings)
        action = SnackBarAction{strings.settings(), std::move(onSettings)};
    showDismissibleSnackBar(messenger, strings.close(), message(diagnostic, strings), action);
}

QString PrinterIssueNotifier::message(const PrinterDiagnostic &diagnostic, const AppStrings &strings)
{
    QStringList lines{strings.printerUnreachable(), strings.printerTicketQueued()};
    if (diagnostic.connection == u"usb"_s) {
        lines << strings.printerUsbHint();
    } else if (diagnostic.connection == u"bluetooth"_s) {
        lines << strings.printerBluetoothHint();
    } else if (diagnostic.host && !diagnostic.host->isEmpty()) {
        // sameSubnet has three states: absent means unknown, otherwise its value picks the line. A
        // known host with a local address gives five lines in all, without one four.
        if (!diagnostic.sameSubnet)
            lines << strings.printerNetworkUnknown();
        else
            lines << (*diagnostic.sameSubnet ? strings.printerSameNetwork() : strings.printerDifferentNetwork());
        if (diagnostic.localIp && !diagnostic.localIp->isEmpty())
            lines << strings.terminalIpLabel() + u": "_s + *diagnostic.localIp;
        // The host stands in when no printer address was resolved.
        const QString printer = diagnostic.printerIp && !diagnostic.printerIp->isEmpty() ? *diagnostic.printerIp
                                                                                         : *diagnostic.host;
        lines << strings.printerIpLabel() + u": "_s + printer;
    } else {
        lines << strings.printerNoHost();
    }
    return lines.join(u'\n');
}
