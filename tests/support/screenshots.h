#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class MainWindow;
class QWidget;
class ServiceContainer;

// Renders a screen the way staff see it, through the program's own theme, in French and in Arabic
// (right to left; or in the shots the options name), on the tills' screens: landscape 1366x768 and
// 1024x768, portrait 768x1366 and 800x1280, into <build>/screenshots/<name>_<language>_<form>.png
// (form: landscape, landscape_1024, portrait, portrait_800), and answers the problems found on each
// (empty when everything fits):
// - a visible label or button whose text does not fit its box (a wrapping label whose height for
//   its width exceeds its height, a single line wider than its box, a button narrower than its
//   text);
// - a text the code shortened with an ellipsis, as painted (an eliding label or button, a name or a
//   price a delegate or a painted tile cut to its box), or a label marked "elided" that does not
//   fit, unless its whole text is painted by another widget of the same screen. The whole text is
//   what the widget keeps beside the shortened one: the dynamic property "fullText" (a text or a
//   list of texts), its accessible name or tooltip, or its list rows; the program's own texts that
//   end with an ellipsis as written are whole. A text cut on purpose (the widget marked "elided",
//   as an eliding PlainLabel is, where a screen's form cuts a line to one) also passes when the
//   fullText, accessible name or tooltip of the widget, or of the button it is drawn in, holds the
//   whole: a tap or an assistive tool reaches it;
// - a visible widget running past its parent, or past the window, outside a scrolled list;
// - a floating control (a button placed over the page, outside its parent's layout) that covers a
//   card, a control or a text, where the screen opens or at the end of a list it lies over;
// - text over text: two texts drawn on one another, as widgets or as lines of a text document;
// - a tappable control smaller than 48x48 px (a control may opt out with the dynamic property
//   "compactTarget" set to true when its own size is prescribed, like the snack bar's close);
// - a notice (snack bar) over a control, a row or a tile (not under an open dialog), wherever a
//   scrolled part stands and whether or not scrolling could bring it out, or over a list, a grid
//   or a scrolled column of controls at all, whose rows come and go under it: a tap aimed there
//   would land on the notice; a notice whose action or close is not whole in the window or does
//   not take a tap at its centre;
// - with a notice raised by the options: a control the notice squeezed below its size without it
//   or its minimum, pushed out of view or took a tap at its centre from, and a list or a grid with
//   more than one line fewer in view;
// - an open drop-down whose list runs past the window, cuts a row at its edge, or has a row under
//   48 px high or too narrow for its text (open lists are drawn into the picture);
// - a text smaller than the theme's minimum (Theme::minimumTextSize);
// - any warning Qt printed while the screen was built and drawn.
// Each problem names the language, the size, the widget's object name (or class) and its text.
//
// Every render gets a fresh widget from make(), built after the language switched, so it reads its
// texts in that language. The window is a MainWindow (navigator, overlay and snack bar layer):
// - a Page returned by make() is pushed on its navigator;
// - an OverlayDialog is opened over it (build it with the window as anchor: use the overload whose
//   make() receives the window);
// - any other widget becomes the window's central widget (or stays where make() put it when it
//   already has a parent).
struct ScreenshotShot
{
    QString language;    // "fr", "ar", "en" or "es"
    QString orientation; // "landscape" or "portrait"
    QSize size;
    QString form; // in the file name: "landscape", "landscape_1024", "portrait", "portrait_800"

    // "fr 1024x768": what a failure inside a loop over the shots names.
    [[nodiscard]] std::string trace() const
    {
        return QStringLiteral("%1 %2x%3").arg(language).arg(size.width()).arg(size.height()).toStdString();
    }
};

struct ScreenshotOptions
{
    // Its locale follows the language being rendered (services.setLocale), so pages built on it
    // read their texts in that language. Without it only the text direction and
    // screenshotLanguage() follow.
    ServiceContainer *services = nullptr;
    // Runs after the widget is shown and before the picture: wait here for data a screen loads in
    // the background (e.g. await a loaded() signal).
    std::function<void(QWidget *shown)> settle;
    // A page is shown pushed over another one, as staff reach it (its back control shows).
    bool pushed = false;
    // Raises a notice over the screen once it has settled (the printer notice, say): the screen is
    // noted first and compared once the notice shows (NoticeFit: every control keeps its size, its
    // place in view and its tap; a list loses at most one line), and drawn with it.
    std::function<void(QWidget *shown)> notice;
    // The shots to take; screenshotShots() when empty.
    QList<ScreenshotShot> shots;
};

QStringList renderScreenshots(const QString &name, const std::function<QWidget *()> &make,
                              const ScreenshotOptions &options = {});
QStringList renderScreenshots(const QString &name,
                              const std::function<QWidget *(MainWindow &window)> &make,
                              const ScreenshotOptions &options = {});

// Whether the program started as a till whose system language is Arabic (LANG=ar_MA.UTF-8), so
// the first screens it builds are right to left. Such a program renders the Arabic shots first, as
// that till draws them, into <name>_<language>_<form>_started_ar.png.
[[nodiscard]] bool screenshotsStartedInArabic();

// The shot being rendered ("fr" outside a render), for widgets built from AppStrings directly:
// AppStrings::of(screenshotLanguage()).
[[nodiscard]] QString screenshotLanguage();
[[nodiscard]] const QList<ScreenshotShot> &screenshotShots();
// The till's four sizes in each of its four languages: what a notice must leave whole everywhere.
[[nodiscard]] const QList<ScreenshotShot> &screenshotShotsInEveryLanguage();

// Runs the layout requests and the events they post, a few rounds deep, without waiting: what a
// screen shows once the events of a change have been handled.
void settleLayouts();

// The layout check alone, on a widget already shown and laid out (lists it scrolls to their end
// and back).
[[nodiscard]] QStringList layoutProblems(QWidget *root);

// Collects every warning Qt prints while it lives (and still prints them).
class QtWarningRecorder final
{
public:
    QtWarningRecorder();
    ~QtWarningRecorder();
    QtWarningRecorder(const QtWarningRecorder &) = delete;
    QtWarningRecorder &operator=(const QtWarningRecorder &) = delete;

    [[nodiscard]] QStringList warnings() const;
};

// Where the pictures go: <build>/screenshots (created on demand).
[[nodiscard]] QString screenshotDirectory();
