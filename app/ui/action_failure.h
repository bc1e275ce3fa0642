#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

class AppStrings;
class QWidget;

// The text a screen shows for an action of its own that failed: a refusal written for the user
// (an order that is no longer open) in its own words, anything else as the generic "actionFailed"
// text. The failure's detail (a path, a status, a database message) belongs to the log only.
[[nodiscard]] QString actionFailureText(const std::exception_ptr &failure, const AppStrings &strings);

// Shows that text in a plain snack bar over the screen, when it is still in a window.
void showActionFailure(QWidget *screen, const std::exception_ptr &failure, const AppStrings &strings);

// Runs a tapped action detached: a failure goes to `log` and is shown over `screen`, while it is
// still open, in the language of that moment (`strings` is asked when the failure comes).
void runShowingFailure(QWidget *screen, QCoro::Task<> task, std::function<AppStrings()> strings,
                       std::function<void(const QString &)> log);
