#pragma once

#include "i18n/app_strings.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PrintService;
class SnackBarMessenger;
struct PrinterDiagnostic;

// The notice that a ticket could not be printed, at most once in 5 minutes per opening of the
// sales screen. The throttle runs on a monotonic clock, so a change of the wall clock neither
// silences nor repeats it. Its state is shared with every notifier handed out, so a sale that
// ends after the screen closed still counts against the same 5 minutes and shows nothing once
// the notice host is gone.
class PrinterIssueNotifier final
{
public:
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::minutes gap{5};

    // What a caller may hand over; anything left out is taken from the defaults set below.
    struct Arguments
    {
        std::optional<QPointer<SnackBarMessenger>> messenger;
        std::optional<std::function<void()>> onSettings;
        PrintService *service = nullptr;
        std::optional<AppStrings> strings;
    };

    PrinterIssueNotifier(PrintService &service, AppStrings strings, MonotonicClock clock = {});

    // The screen's own notice host and settings action, while it is open.
    void setDefaults(QPointer<SnackBarMessenger> messenger, std::function<void()> onSettings);
    void setStrings(AppStrings strings);
    // The screen closed: no more defaults from it.
    void dropDefaults();

    // Raises the notice unless one was raised less than 5 minutes ago.
    QCoro::Task<> notify(Arguments arguments);
    QCoro::Task<> notify();
    // A callable carrying everything captured now; valid for as long as anyone holds it.
    [[nodiscard]] std::function<QCoro::Task<>()> capture() const;

    // The notice's body.
    [[nodiscard]] static QString message(const PrinterDiagnostic &diagnostic, const AppStrings &strings);

    // Whether the next notify would stop at the throttle.
    [[nodiscard]] bool throttled() const;

private:
    struct State;
    static QCoro::Task<> notifyWith(std::shared_ptr<State> state, Arguments arguments);
    std::shared_ptr<State> _state;
};
