#pragma once

#include "ui/kit/navigator_observer.h"
#include "ui/kit/notice_placement.h"
#include "ui/kit/snack_bar.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <optional>

class Navigator;

// Shows one snack bar at a time over a window; a new one replaces the one on screen at once.
// A notice takes nothing from the screen it comes over: it floats only where no control of what is
// on top stands (a bar of buttons, a field, a dialog's buttons, disabled ones too, since they wake
// where they stand) and no list, grid or field lies, nor the columns a scrolled column fills, since
// their rows and tiles come and go under it whatever the scrolling (a category picked, a row
// arriving), nor any text; as low as it can, centred, else to a side, else narrower, down to two
// lines of its message over its action and close. Where no such place is:
// - a notice that stays until closed (it carries an action) has the window keep a room one finger's
//   row high for it at its bottom, and the pages and dialogs lay themselves out above it (screens
//   whose lists give that row for a line at most); only a dialog too tall for that room has the
//   notice over its texts, clear of its controls. The room stays while such notices follow one
//   another and while a dialog that fits above it is open, so that screen moves only when the room
//   opens and when the notice goes; another page, or a dialog too tall for it, is looked at without
//   the room, and takes its free place if it has one;
// - a notice that goes by itself never makes a room, so nothing moves as it comes and goes: it
//   lies over texts, clear of every control; where even that is missing, it stands at the bottom
//   and lets every tap through to what lies under it.
// The notice stays above a dialog opened after it, so its own controls stay in reach; it is placed
// anew when a page or a dialog comes or goes and when a control comes under it. A page its action
// opens comes above the dialogs open then. A message cut to the notice's lines opens whole in a
// dialog when tapped, with the notice's action and a button that closes that dialog.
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
    // Takes the notice down; the window's room for it stays unless collapse.
    void takeDown(bool collapse);
    void place();
    // The lowest place clear of parts for a form of the notice, the widest that has one.
    [[nodiscard]] std::optional<QRect> clearSpot(const QRect &area, const QList<NoticePlacement::Kept> &parts);
    [[nodiscard]] QWidget *topRoute() const;
    // The room at the bottom of the window, the notice in it.
    void placeInRoom();
    // The notice's size in the room, and the room it needs there.
    [[nodiscard]] QSize roomForm() const;
    [[nodiscard]] int roomHeight() const;
    void setRoom(int height);
    void setDialogsAboveRoom(bool above);
    // Whether the window keeps a room for the notice now.
    [[nodiscard]] bool inRoom() const;
    // Moves the notice only when something of the screen came under it.
    void keepClear();
    [[nodiscard]] SnackBarAction openingOnTop(SnackBarAction action);
    void showWholeMessage(SnackBar *bar);
    void followNavigator();
    void routeChanged();
    void didPush(QWidget *route, QWidget *previousRoute) override;
    void didPop(QWidget *route, QWidget *previousRoute) override;
    void didRemove(QWidget *route, QWidget *previousRoute) override;
    void didReplace(QWidget *newRoute, QWidget *oldRoute) override;

    QPointer<QWidget> _host;
    QPointer<SnackBar> _current;
    QPointer<Navigator> _navigator;
    // The page the room was made for.
    QPointer<QWidget> _roomFor;
    // The notice stands in the room (not floating over a dialog while the page under it keeps it).
    bool _seatedInRoom = false;
    // The notice on screen stays until closed (it carries an action): only such a notice may have
    // the window keep a room for it.
    bool _stays = false;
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
