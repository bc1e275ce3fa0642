/*
 * Finds controls whose tap has another effect under a notice, by tapping each without and with it
 * and comparing descriptions of the result as text. tapsTheNoticeChanges() collects control keys
 * from one scene without the notice; for each key, tapIn() then builds a new window, finds the
 * control again, taps it and describes the window through stateOf(). Widgets die with their scene,
 * so the key is the only link between runs, and a scene must create its controls in the same order
 * each time.
 */
#include "support/notice_taps.h"

#include "support/notice_fit.h"
#include "support/screen_parts.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/widget_list_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace ScreenParts;

namespace {

// The controls of part a finger reaches, each named by its path and its rank among controls of the
// same path, in the order they were made.
QList<std::pair<QString, QPointer<QWidget>>> controlsOf(QWidget *part)
{
    QList<std::pair<QString, QPointer<QWidget>>> controls;
    // Counts the controls met so far on each path: two buttons on the same path become path#0 and
    // path#1. Only controls that pass the checks below take a rank, so one hidden or out of reach
    // shifts the ranks of those after it.
    QHash<QString, int> seen;
    QList<QWidget *> widgets = part->findChildren<QWidget *>();
    // findChildren leaves out the part itself, which may be tappable too.
    widgets.prepend(part);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || !isTappable(widget) || insideNotice(widget) || OverlayDialog::covers(widget))
            continue;
        const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
        if (!visibleWindowRect(widget).contains(centre))
            continue;
        const QString path = pathOf(widget);
        controls.append({path + u'#' + QString::number(seen[path]++), widget});
    }
    return controls;
}

QString outOfReach()
{
    return u"not within a finger's reach"_s;
}

// A row of a list or a grid: with the notice, the list may give a line (NoticeFit counts them).
bool isRow(const QWidget *widget)
{
    const QAbstractScrollArea *area = scrollAreaHolding(widget);
    return qobject_cast<const WidgetListView *>(area) || qobject_cast<const QAbstractItemView *>(area);
}

// The first widget a press reaches.
class PressWatch final : public QObject
{
public:
    // Filtering on the application sees presses for any widget, including one that lies over the
    // intended control. The watch therefore has to exist before the tap is sent.
    PressWatch() { qApp->installEventFilter(this); }
    ~PressWatch() override { qApp->removeEventFilter(this); }
    PressWatch(const PressWatch &) = delete;
    PressWatch &operator=(const PressWatch &) = delete;

    QString reached;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A press a widget ignores is passed on to its parent, so later presses must not replace
        // the first. Qt also delivers the press to the window object, which is no widget and is
        // skipped.
        if (event->type() == QEvent::MouseButtonPress && reached.isEmpty() && watched->isWidgetType())
            reached = pathOf(static_cast<QWidget *>(watched));
        // The event always goes on to its receiver; stopping it here would leave the tap without
        // effect.
        return false;
    }
};

// What a tap may change in the window: texts typed, boxes and choices ticked, drop-downs open, the
// dialogs open, the pages, and what the scene reads besides.
QString stateOf(MainWindow &window, const TapScene &scene)
{
    QStringList state;
    // Read first: the scene may wait there for what the tap started to end.
    if (scene.outcome)
        state << scene.outcome();
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // The notice's own widgets exist in one of the two scenes only and would differ each time.
        if (insideNotice(widget))
            continue;
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            state << pathOf(widget) + u" = "_s + edit->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && button->isCheckable())
            state << pathOf(widget) + (button->isChecked() ? u" on"_s : u" off"_s);
        else if (const auto *box = qobject_cast<const QComboBox *>(widget))
            state << pathOf(widget) + u" = "_s + box->currentText()
                         + (box->view() && box->view()->isVisible() ? u" (open)"_s : QString());
        else if (const auto *dialog = qobject_cast<const OverlayDialog *>(widget); dialog && dialog->isOpen())
            state << pathOf(widget) + u" open"_s;
    }
    QStringList pages;
    for (const Page *page : window.navigator()->pages())
        pages << pathOf(page);
    // Always written, so a tap that pushes or pops a page changes this line even if no input
    // changed.
    state << u"pages: "_s + pages.join(u", "_s);
    return state.join(u'\n');
}

struct Shown
{
    std::unique_ptr<MainWindow> window;
    // Turns null when the window is destroyed, and is null from the start if open() answered
    // nothing, which callers check.
    QPointer<QWidget> part;
};

Shown show(const TapScene &scene, bool notice)
{
    Shown shown;
    shown.window = std::make_unique<MainWindow>();
    shown.window->resize(scene.size);
    shown.window->show();
    (void)QTest::qWaitForWindowExposed(shown.window.get());
    shown.part = scene.open(*shown.window);
    // The screen takes its final layout before the notice comes over it, as it would in use; the
    // second settling lets the layout adapt to the notice.
    settleLayouts();
    if (notice && shown.part)
        scene.notice(shown.part);
    settleLayouts();
    return shown;
}

// Taps the control named key in a fresh scene; answers what it reached and what the window then
// holds, or why it could not be tapped.
QString tapIn(const TapScene &scene, bool notice, const QString &key)
{
    Shown shown = show(scene, notice);
    if (!shown.part)
        return u"the scene did not open"_s;
    QPointer<QWidget> control;
    for (const auto &[name, widget] : controlsOf(shown.part)) {
        if (name == key)
            control = widget;
    }
    // Under the notice the control may be covered, scrolled away or missing. The fixed text lets
    // the caller recognise this case and accept it for a row.
    if (!control)
        return outOfReach();
    PressWatch watch;
    // The position is worked out after the notice has settled, so a control that moved is tapped
    // where it stands now.
    taps::at(shown.window.get(), control->mapTo(shown.window.get(), control->rect().center()));
    settleLayouts();
    QString state = u"reached "_s + watch.reached + u'\n' + stateOf(*shown.window, scene);
    // The window goes first and the deferred deletions are then forced through, as no event loop
    // runs between taps to do it. Otherwise widgets of this scene could live on into the next.
    shown.window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return state;
}

} // namespace

const QList<std::pair<QSize, QString>> &tapSizesAndLanguages()
{
    // Built once on first use: three sizes by two languages make six cases.
    static const QList<std::pair<QSize, QString>> cases = [] {
        QList<std::pair<QSize, QString>> all;
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(800, 1280)}) {
            for (const QString &language : {u"fr"_s, u"ar"_s})
                all.append({size, language});
        }
        return all;
    }();
    return cases;
}

std::string tapSizeAndLanguageName(const ::testing::TestParamInfo<TapSizeAndLanguage> &info)
{
    // Arabic at 800 by 1280 becomes ar_800x1280. Only letters, digits and underscores are used, as
    // GoogleTest requires of parameter names.
    const auto &[size, language] = info.param;
    return u"%1_%2x%3"_s.arg(language).arg(size.width()).arg(size.height()).toStdString();
}

QStringList tapsTheNoticeChanges(const TapScene &scene, int *tapped)
{
    // The direction has to be set before the first window is built, so that its layouts are
    // mirrored from the start for Arabic.
    const Qt::LayoutDirection direction = scene.language == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight;
    LanguageDirection::apply(direction);
    QStringList problems;
    const QString where = u"%1 %2x%3: "_s.arg(scene.language).arg(scene.size.width()).arg(scene.size.height());
    QStringList keys;
    QSet<QString> rows;
    {
        Shown shown = show(scene, false);
        if (!shown.part)
            return {where + u"the scene did not open"_s};
        for (const auto &[name, widget] : controlsOf(shown.part)) {
            keys << name;
            if (isRow(widget))
                rows << name;
        }
        // What the notice takes from the screen, as the fit check reads it.
        const NoticeFit fit = NoticeFit::of(shown.window.get());
        // Raised only after the keys and the fit were taken, since both describe the screen
        // without the notice.
        scene.notice(shown.part);
        settleLayouts();
        for (const QString &lost : fit.lostIn(shown.window.get()))
            problems << where + lost;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &key : std::as_const(keys)) {
        const QString without = tapIn(scene, false, key);
        const QString with = tapIn(scene, true, key);
        // Equal answers pass, including two that both say out of reach. A row that only the notice
        // puts out of reach passes as well, because a list may give up a line; any other control
        // in that position is a problem.
        if (with == without || (rows.contains(key) && with == outOfReach()))
            continue;
        // What differs, line by line: what the tap reached, a text, a tick, a dialog, a page.
        const QStringList withLines = with.split(u'\n');
        const QStringList withoutLines = without.split(u'\n');
        QStringList differs;
        for (const QString &line : withLines) {
            if (!withoutLines.contains(line))
                differs << u"  with the notice: "_s + line;
        }
        for (const QString &line : withoutLines) {
            if (!withLines.contains(line))
                differs << u"  without it:      "_s + line;
        }
        problems << where + u"a tap on "_s + key + u" does otherwise under the notice:\n"_s + differs.join(u'\n');
    }
    // Counts the controls found, each of which was tried in two scenes, whether or not its taps
    // agreed.
    if (tapped)
        *tapped = static_cast<int>(keys.size());
    LanguageDirection::apply(Qt::LeftToRight);
    return problems;
}

::testing::AssertionResult tapsDoTheSameUnderTheNotice(const TapScene &scene, int controls)
{
    int tapped = 0;
    const QStringList problems = tapsTheNoticeChanges(scene, &tapped);
    if (!problems.isEmpty())
        return ::testing::AssertionFailure() << problems.join(u'\n').toStdString();
    // Guards against an empty success: a scene that shows no controls has no differences to report
    // either.
    if (tapped < controls)
        return ::testing::AssertionFailure() << tapped << " controls within reach, " << controls << " at least expected";
    return ::testing::AssertionSuccess();
}
