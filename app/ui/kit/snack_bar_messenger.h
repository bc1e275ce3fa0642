#pragma once

#include "ui/kit/navigator_observer.h"
#include "ui/kit/snack_bar.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class Navigator;

// Shows one snack bar at a time over a window; a new one replaces the one on screen at once.
// The notice lies as low as it can clear of every control of what is on top, the page or the
// dialog over it (a bar of buttons, a column of them, a docked keyboard, a dialog's buttons, a
// field, and where it can the texts beside them, a total), disabled ones included, since they
// wake where they stand: centred, else to a side, else narrower, else higher. A control in a
// scrolled part counts where scrolling cannot bring it out from under the notice: the whole of it
// when the part does not scroll, the last places of a list's last rows; rows that scroll clear may
// pass under it. It stays above a dialog opened after it, so its own controls stay in reach; it is
// placed anew when a page or a dialog comes or goes, and moves when something of the screen comes
// under it, never otherwise, so nothing moves under the finger.
class SnackBarMessenger final : public QObject, private NavigatorObserver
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
    // Moves the notice only when something of the screen came under it.
    void keepClear();
    void followNavigator();
    void routeChanged();
    void didPush(QWidget *route, QWidget *previousRoute) override;
    void didPop(QWidget *route, QWidget *previousRoute) override;
    void didRemove(QWidget *route, QWidget *previousRoute) override;
    void didReplace(QWidget *newRoute, QWidget *oldRoute) override;

    QPointer<QWidget> _host;
    QPointer<SnackBar> _current;
    QPointer<Navigator> _navigator;
    QTimer _timer;
    // Places the notice again once a new page or dialog on top has been laid out.
    QTimer _replace;
    // Looks again once the widgets that moved, came or went have settled.
    QTimer _recheck;
    bool _watching = false;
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
