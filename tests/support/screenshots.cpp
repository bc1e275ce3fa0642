#include "support/screenshots.h"

#include "providers.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#ifndef ZANTO_TEST_BUILD_DIR
#define ZANTO_TEST_BUILD_DIR "."
#endif

using namespace Qt::StringLiterals;

namespace {

QString g_language = u"fr"_s;

// A label or button text shortened for a report line.
QString quoted(QString text)
{
    text.replace(u'\n', u' ');
    if (text.size() > 40)
        text = text.left(39) + u'…';
    return u"\""_s + text + u'"';
}

// "dialog/row/title (QLabel)": the nearest named ancestors make a widget findable in the code.
QString pathOf(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w && names.size() < 3; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            names.prepend(w->objectName());
    }
    return names.join(u'/') + u" ("_s + QString::fromLatin1(widget->metaObject()->className())
        + u')';
}

QString sizeText(const QSize &size)
{
    return u"%1x%2"_s.arg(size.width()).arg(size.height());
}

// A widget inside a scroll area's content may lie outside what is visible: that is scrolling,
// not a layout fault.
bool isScrolledContent(const QWidget *parent)
{
    const QWidget *grand = parent ? parent->parentWidget() : nullptr;
    const auto *area = grand ? qobject_cast<const QAbstractScrollArea *>(grand) : nullptr;
    return area && area->viewport() == parent;
}

bool isCompactTarget(const QWidget *widget)
{
    return widget->property("compactTarget").toBool();
}

void labelProblems(const QLabel *label, QStringList &problems)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const QString what = pathOf(label) + u' ' + quoted(label->text());
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            problems << what + u" is cut: needs %1 px of height at width %2, has %3"_s
                                  .arg(needed)
                                  .arg(label->width())
                                  .arg(label->height());
        const int longestWord = label->minimumSizeHint().width();
        if (longestWord > label->width())
            problems << what + u" is cut: a word needs %1 px of width, has %2"_s.arg(longestWord).arg(
                label->width());
        return;
    }
    QSize needed = label->sizeHint();
    // A label that elides its text is cut on purpose, with an ellipsis.
    if (label->property("elided").toBool())
        needed.setWidth(label->minimumSizeHint().width());
    if (needed.width() > label->width() || needed.height() > label->height() + 1)
        problems << what + u" is cut: needs %1 px, has %2"_s.arg(sizeText(needed),
                                                                  sizeText(label->size()));
}

void buttonProblems(const QAbstractButton *button, QStringList &problems)
{
    const QString what = pathOf(button) + u' ' + quoted(button->text());
    if (!button->text().isEmpty()) {
        const QSize needed = button->sizeHint();
        if (needed.width() > button->width())
            problems << what + u" is cut: needs %1 px of width, has %2"_s.arg(needed.width()).arg(
                button->width());
    }
    if (!isCompactTarget(button)
        && (button->width() < Theme::minimumTouchTarget
            || button->height() < Theme::minimumTouchTarget))
        problems << what + u" is too small to tap: %1 px, needs at least %2x%2"_s.arg(
            sizeText(button->size()))
                                .arg(Theme::minimumTouchTarget);
}

void renderOne(const QString &name, const ScreenshotShot &shot,
               const std::function<QWidget *(MainWindow &)> &make, const ScreenshotOptions &options,
               QStringList &problems)
{
    g_language = shot.language;
    const Qt::LayoutDirection direction = shot.language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
    if (options.services)
        options.services->setLocale(shot.language);
    else
        LanguageDirection::apply(direction);

    MainWindow window;
    window.resize(shot.size);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    QPointer<QWidget> made = make(window);
    if (made) {
        if (auto *page = qobject_cast<Page *>(made.data()); page && !page->isOnStack()) {
            window.navigator()->push(page);
        } else if (auto *dialog = qobject_cast<OverlayDialog *>(made.data())) {
            dialog->open();
        } else if (!made->parentWidget()) {
            auto *host = new Page;
            host->setObjectName(u"screenshotHost"_s);
            auto *layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(made);
            window.navigator()->push(host);
        }
    }
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    if (options.settle && made)
        options.settle(made);
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    const QString prefix = u"%1 %2: "_s.arg(shot.language, shot.orientation);
    if (window.size() != shot.size)
        problems << prefix + u"the window needs %1 px, the screen is %2"_s.arg(
            sizeText(window.size()), sizeText(shot.size));
    for (const QString &problem : layoutProblems(&window))
        problems << prefix + problem;

    const QString file = QDir(screenshotDirectory())
                             .filePath(u"%1_%2_%3.png"_s.arg(name, shot.language, shot.orientation));
    if (!window.grab().save(file))
        problems << prefix + u"the picture cannot be written to "_s + file;
}

} // namespace

const QList<ScreenshotShot> &screenshotShots()
{
    static const QList<ScreenshotShot> shots{
        {u"fr"_s, u"landscape"_s, QSize(1366, 768)},
        {u"fr"_s, u"portrait"_s, QSize(768, 1366)},
        {u"ar"_s, u"landscape"_s, QSize(1366, 768)},
        {u"ar"_s, u"portrait"_s, QSize(768, 1366)},
    };
    return shots;
}

QString screenshotLanguage()
{
    return g_language;
}

QString screenshotDirectory()
{
    QString base = QString::fromUtf8(ZANTO_TEST_BUILD_DIR);
    QDir dir(base);
    dir.mkpath(u"screenshots"_s);
    return dir.filePath(u"screenshots"_s);
}

QStringList layoutProblems(QWidget *root)
{
    QStringList problems;
    if (!root)
        return problems;
    const QWidget *window = root->window();
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (const QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(window) || !widget->isVisible() || widget->isWindow())
            continue;
        // Scroll bars and the tab bar's own scroll arrows are drawn by the style, not our layout.
        if (qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QTabBar *>(widget->parentWidget()))
            continue;
        const QWidget *parent = widget->parentWidget();
        if (parent && !isScrolledContent(parent)
            && !parent->rect().contains(widget->geometry()))
            problems << pathOf(widget) + u" runs past its parent %1: %2 at (%3,%4) in %5"_s.arg(
                pathOf(parent), sizeText(widget->size()))
                            .arg(widget->x())
                            .arg(widget->y())
                            .arg(sizeText(parent->size()));
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            labelProblems(label, problems);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            buttonProblems(button, problems);
    }
    return problems;
}

QStringList renderScreenshots(const QString &name,
                              const std::function<QWidget *(MainWindow &window)> &make,
                              const ScreenshotOptions &options)
{
    const QString originalLocale = options.services ? options.services->locale() : QString();
    // The application's look: style, palette, fonts and type scale.
    if (qApp->styleSheet() != Theme::styleSheet())
        Theme::apply(*qApp);
    QStringList problems;
    for (const ScreenshotShot &shot : screenshotShots())
        renderOne(name, shot, make, options, problems);
    g_language = u"fr"_s;
    if (options.services)
        options.services->setLocale(originalLocale);
    else
        LanguageDirection::apply(Qt::LeftToRight);
    return problems;
}

QStringList renderScreenshots(const QString &name, const std::function<QWidget *()> &make,
                              const ScreenshotOptions &options)
{
    return renderScreenshots(
        name, std::function<QWidget *(MainWindow &)>([&make](MainWindow &) { return make(); }),
        options);
}
