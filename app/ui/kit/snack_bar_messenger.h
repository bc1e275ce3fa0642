#pragma once

#include "ui/kit/snack_bar.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

// Shows one snack bar at a time over a window; a new one replaces the one on screen at once.
// The notice sits at the bottom, clear of the controls fixed there (a bar of buttons, a docked
// keyboard, a dialog's buttons, and where it can the texts beside them, a total): centred, or to a
// side when that keeps it lower, above them otherwise; placed again when the page on top changes,
// so a tap staff aim at such a control never lands on the notice. Rows of a scrolled list may pass
// under it; they scroll clear.
class SnackBarMessenger final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBarMessenger)

public:
    // Plain snack bars last the toolkit's usual 4 seconds; the dismissible notice 6.
    static constexpr std::chrono::milliseconds plainDuration{4000};
    static constexpr std::chrono::milliseconds dismissibleDuration{6000};

    explicit SnackBarMessenger(QWidget *host);
    ~SnackBarMessenger() override;

    // The messenger of the main window holding widget, or null.
    [[nodiscard]] static SnackBarMessenger *of(const QWidget *widget);

    SnackBar *showSnackBar(const QString &message,
                           std::optional<std::chrono::milliseconds> duration = std::nullopt);
    // With an action the notice stays until closed or used; otherwise it goes after duration.
    SnackBar *showDismissible(const QString &closeTooltip, const QString &message,
                              std::optional<SnackBarAction> action = std::nullopt,
                              std::optional<std::chrono::milliseconds> duration = std::nullopt);
    void hideCurrent();
    [[nodiscard]] SnackBar *current() const { return _current; }
    // Whether the notice on screen goes by itself (a notice with an action stays until used).
    [[nodiscard]] bool currentExpires() const { return _current && _timer.isActive(); }

    // Tests shorten the defaults; production keeps plainDuration and dismissibleDuration.
    void setDefaultDurations(std::chrono::milliseconds plain, std::chrono::milliseconds dismissible);
    [[nodiscard]] std::chrono::milliseconds defaultPlainDuration() const { return _plain; }
    [[nodiscard]] std::chrono::milliseconds defaultDismissibleDuration() const { return _dismissible; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar *present(SnackBar *bar, std::optional<std::chrono::milliseconds> duration);
    void place();
    void followNavigator();

    QPointer<QWidget> _host;
    QPointer<SnackBar> _current;
    QTimer _timer;
    // Places the notice again once a new page on top has been laid out.
    QTimer _replace;
    bool _followsNavigator = false;
    std::chrono::milliseconds _plain = plainDuration;
    std::chrono::milliseconds _dismissible = dismissibleDuration;
};

// The floating notice with a close button: replaces the notice on screen, lasts 6 seconds unless
// duration says otherwise, and stays until closed when it carries an action. Does nothing without
// a messenger.
void showDismissibleSnackBar(SnackBarMessenger *messenger, const QString &closeTooltip,
                             const QString &message,
                             std::optional<SnackBarAction> action = std::nullopt,
                             std::optional<std::chrono::milliseconds> duration = std::nullopt);
