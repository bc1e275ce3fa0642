#include "support/screenshots.h"

#include "providers.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <mutex>
#include <vector>

#ifndef ZANTO_TEST_BUILD_DIR
#define ZANTO_TEST_BUILD_DIR "."
#endif

using namespace Qt::StringLiterals;

namespace {

QString g_language = u"fr"_s;

// Qt's message handler is one for the process: recorders nest, the outermost installs it.
struct WarningLog
{
    std::mutex mutex;
    QStringList warnings;
    QtMessageHandler previous = nullptr;
    int recorders = 0;
};

WarningLog &warningLog()
{
    static WarningLog log;
    return log;
}

void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    WarningLog &log = warningLog();
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(log.mutex);
        // The application's own categories (zanto.*) log what its background work met; Qt's
        // warnings tell of a fault in how a screen is built.
        const QString category = QString::fromLatin1(context.category ? context.category : "default");
        // The offscreen platform says it cannot pass a window's size hints on: a limit of the
        // test platform, not of the screen.
        const bool platformLimit = message.startsWith(u"This plugin does not support"_s);
        if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            && !category.startsWith(u"zanto."_s) && !platformLimit)
            log.warnings << message;
        previous = log.previous;
    }
    if (previous)
        previous(type, context, message);
}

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

// Anywhere inside the content of a scroll area: what lies past its viewport is scrolled away.
bool insideScrolledContent(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (isScrolledContent(w->parentWidget()))
            return true;
    }
    return false;
}

QRect windowRect(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The part of the widget its ancestors let be seen, in window coordinates.
QRect visibleWindowRect(const QWidget *widget)
{
    QRect rect = windowRect(widget);
    for (const QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        rect &= windowRect(w);
    return rect;
}

bool layoutHolds(const QLayout *layout, const QWidget *widget)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && layoutHolds(item->layout(), widget)))
            return true;
    }
    return false;
}

// A button placed over the page by hand: its parent lays out its other children, not this one.
bool isFloatingControl(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!qobject_cast<const QAbstractButton *>(widget) || !parent || !parent->layout())
        return false;
    return !layoutHolds(parent->layout(), widget);
}

// The layer a widget is drawn in: the overlay dialog or snack bar holding it, or the window's own.
// A snack bar is a layer of its own: it passes over the page for a few seconds, by design.
const QWidget *layerOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const OverlayDialog *>(w) || qobject_cast<const SnackBar *>(w))
            return w;
    }
    return nullptr;
}

QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return {};
}

// Where a widget's text is drawn, in window coordinates: a label's text within its box as
// aligned, a button's whole face.
QRect textRect(const QWidget *widget)
{
    QRect rect = visibleWindowRect(widget);
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (!label)
        return rect;
    const QRect box = label->contentsRect();
    QSize size = label->wordWrap()
        ? QSize(box.width(), label->heightForWidth(box.width()))
        : label->fontMetrics().boundingRect(QRect(), int(label->alignment()), label->text()).size();
    size = size.boundedTo(box.size());
    const QRect drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, box);
    return rect & QRect(label->mapTo(label->window(), drawn.topLeft()), drawn.size());
}

void textOverTextProblems(const QList<QWidget *> &widgets, QStringList &problems)
{
    struct Drawn
    {
        const QWidget *widget;
        QRect rect;
    };
    std::vector<Drawn> texts;
    for (const QWidget *widget : widgets) {
        if (!textOf(widget).isEmpty())
            texts.push_back({widget, textRect(widget)});
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const Drawn &a = texts[i];
            const Drawn &b = texts[j];
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)
                || layerOf(a.widget) != layerOf(b.widget) || !a.rect.intersects(b.rect))
                continue;
            // A floating control over a list is fine while the list can scroll its rows clear of
            // it; floatingControlProblems checks that at the list's end.
            if ((isFloatingControl(a.widget) && insideScrolledContent(b.widget))
                || (isFloatingControl(b.widget) && insideScrolledContent(a.widget)))
                continue;
            problems << u"text over text: %1 %2 and %3 %4"_s.arg(pathOf(a.widget), quoted(textOf(a.widget)),
                                                                pathOf(b.widget), quoted(textOf(b.widget)));
        }
    }
}

// Lines of a rich text document (a ticket preview) that run into one another: a name into its
// price, a cell into the next.
void documentProblems(const QTextEdit *edit, QStringList &problems)
{
    struct Line
    {
        int block;
        QRectF rect;
        QString text;
    };
    std::vector<Line> lines;
    const QTextDocument *document = edit->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *text = block.layout();
        if (!text || block.text().trimmed().isEmpty())
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const QString shown = block.text().mid(line.textStart(), line.textLength()).trimmed();
            if (!shown.isEmpty())
                lines.push_back({block.blockNumber(), line.naturalTextRect().translated(origin), shown});
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (lines[i].block == lines[j].block)
                continue;
            // Texts closer than a few pixels side by side read as one word.
            const QRectF a = lines[i].rect.adjusted(-2, 1, 2, -1);
            if (a.intersects(lines[j].rect.adjusted(0, 1, 0, -1)))
                problems << u"text over text in %1: %2 and %3"_s.arg(pathOf(edit), quoted(lines[i].text),
                                                                   quoted(lines[j].text));
        }
    }
}

// Scrolls each list a floating control lies over to its end: the control must not cover a row
// there, or the last rows could never be reached.
void floatingControlProblems(const QList<QWidget *> &widgets, QStringList &problems)
{
    std::vector<QPointer<QWidget>> controls;
    std::vector<QPointer<QAbstractScrollArea>> areas;
    for (QWidget *widget : widgets) {
        if (isFloatingControl(widget))
            controls.emplace_back(widget);
        else if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            areas.emplace_back(area);
    }
    // Scrolling lets the screen's own work run: a screen may rebuild its rows meanwhile, so
    // every widget is looked at again after each scroll.
    for (const QPointer<QWidget> &control : controls) {
        for (const QPointer<QAbstractScrollArea> &area : areas) {
            if (!control || !area || !area->isVisible() || layerOf(area) != layerOf(control)
                || control->isAncestorOf(area) || !windowRect(area->viewport()).intersects(windowRect(control)))
                continue;
            QScrollBar *bar = area->verticalScrollBar();
            const int before = bar->value();
            bar->setValue(bar->maximum());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            if (!control || !area)
                continue;
            const QRect covered = windowRect(control);
            const QRect shown = windowRect(area->viewport());
            for (const QWidget *row : area->viewport()->findChildren<QWidget *>()) {
                if (!row->isVisible() || (textOf(row).isEmpty() && !qobject_cast<const QAbstractButton *>(row)))
                    continue;
                const QRect rect = windowRect(row) & shown;
                if (!rect.isEmpty() && rect.intersects(covered))
                    problems << u"%1 covers %2 %3 at the end of %4"_s.arg(pathOf(control), pathOf(row),
                                                                         quoted(textOf(row)), pathOf(area));
            }
            area->verticalScrollBar()->setValue(before);
            QCoreApplication::processEvents();
        }
    }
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
        if (label->property("elided").toBool())
            return;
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

// Texts drawn smaller than the theme's minimum, on a widget already shown.
QStringList smallTextProblems(QWidget *root)
{
    QStringList problems;
    if (!root)
        return problems;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (const QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible() || widget->isWindow())
            continue;
        QString text = textOf(widget);
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            text = field->text().isEmpty() ? field->placeholderText() : field->displayText();
        else if (const auto *box = qobject_cast<const QComboBox *>(widget))
            text = box->currentText();
        if (text.trimmed().isEmpty())
            continue;
        const int pixels = QFontInfo(widget->font()).pixelSize();
        if (pixels < Theme::minimumTextSize)
            problems << pathOf(widget) + u' ' + quoted(text)
                            + u" is drawn at %1 px, under %2"_s.arg(pixels).arg(Theme::minimumTextSize);
    }
    return problems;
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

    QtWarningRecorder recorder;
    QPointer<QWidget> made = make(window);
    if (made) {
        if (auto *page = qobject_cast<Page *>(made.data()); page && !page->isOnStack()) {
            if (options.pushed) {
                auto *below = new Page;
                below->setObjectName(u"screenshotBelow"_s);
                window.navigator()->push(below);
            }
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
    for (const QString &problem : smallTextProblems(&window))
        problems << prefix + problem;

    const QString file = QDir(screenshotDirectory())
                             .filePath(u"%1_%2_%3.png"_s.arg(name, shot.language, shot.orientation));
    if (!window.grab().save(file))
        problems << prefix + u"the picture cannot be written to "_s + file;
    QStringList warned = recorder.warnings();
    warned.removeDuplicates();
    for (const QString &warning : std::as_const(warned))
        problems << prefix + u"Qt warned: "_s + warning;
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

QtWarningRecorder::QtWarningRecorder()
{
    WarningLog &log = warningLog();
    std::lock_guard lock(log.mutex);
    if (log.recorders++ == 0) {
        log.warnings.clear();
        log.previous = qInstallMessageHandler(recordWarning);
    }
}

QtWarningRecorder::~QtWarningRecorder()
{
    WarningLog &log = warningLog();
    std::lock_guard lock(log.mutex);
    if (--log.recorders == 0)
        qInstallMessageHandler(log.previous);
}

QStringList QtWarningRecorder::warnings() const
{
    WarningLog &log = warningLog();
    std::lock_guard lock(log.mutex);
    return log.warnings;
}

QStringList layoutProblems(QWidget *root)
{
    QStringList problems;
    if (!root)
        return problems;
    const QWidget *window = root->window();
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    QList<QWidget *> shown;
    for (QWidget *widget : std::as_const(widgets)) {
        if (widget->isVisibleTo(window) && widget->isVisible() && !widget->isWindow())
            shown << widget;
    }
    for (const QWidget *widget : std::as_const(shown)) {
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
        // The outermost widget that sticks out names the fault; its children follow it.
        if (widget != window && !insideScrolledContent(widget)
            && !window->rect().contains(windowRect(widget))
            && (!parent || parent == window || window->rect().contains(windowRect(parent))))
            problems << pathOf(widget) + u" runs past the window: %1 at (%2,%3) in %4"_s.arg(
                sizeText(widget->size()))
                            .arg(windowRect(widget).x())
                            .arg(windowRect(widget).y())
                            .arg(sizeText(window->size()));
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            labelProblems(label, problems);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            buttonProblems(button, problems);
        else if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
            documentProblems(edit, problems);
    }
    textOverTextProblems(shown, problems);
    floatingControlProblems(shown, problems);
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
