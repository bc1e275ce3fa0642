#include "support/screenshots.h"

#include "support/notice_fit.h"
#include "support/screen_parts.h"

#include "providers.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/page.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/kit/tap_frame.h"
#include "ui/kit/widget_list_view.h"
#include "i18n/app_strings.h"
#include "update/update_labels.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#ifndef ZANTO_TEST_BUILD_DIR
#define ZANTO_TEST_BUILD_DIR "."
#endif

using namespace Qt::StringLiterals;
using namespace ScreenParts;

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

// Takes the texts a painter hands to it and draws nothing: what a widget really paints, after its
// own code (or Qt's) has shortened it, whatever widget or delegate painted it.
class TextRecordingEngine final : public QPaintEngine
{
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // One entry per line of text: the pieces a line is drawn in (a run of each script and
    // direction) are joined.
    QStringList texts;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            _transform = state.transform();
    }
    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        const QPointF at = _transform.map(point);
        const qreal left = at.x();
        const qreal right = at.x() + item.width();
        // Runs of one line touch each other; texts drawn apart (a price and a quantity) do not.
        const bool joined = !texts.isEmpty() && qAbs(at.y() - _baseline) < 0.5
                            && (qAbs(left - _right) < 2 || qAbs(right - _left) < 2);
        if (joined) {
            texts.last() += item.text();
            _left = qMin(_left, left);
            _right = qMax(_right, right);
        } else {
            texts << item.text();
            _left = left;
            _right = right;
        }
        _baseline = at.y();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawRects(const QRect *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform _transform;
    qreal _baseline = 0;
    qreal _left = 0;
    qreal _right = 0;
};

class TextRecordingDevice final : public QPaintDevice
{
public:
    explicit TextRecordingDevice(const QWidget *widget) : _widget(widget) {}
    ~TextRecordingDevice() override = default;

    QPaintEngine *paintEngine() const override { return &_engine; }
    [[nodiscard]] const QStringList &texts() const { return _engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _widget->width();
        case PdmHeight:
            return _widget->height();
        case PdmWidthMM:
            return _widget->widthMM();
        case PdmHeightMM:
            return _widget->heightMM();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return _widget->logicalDpiX();
        case PdmDpiY:
            return _widget->logicalDpiY();
        case PdmPhysicalDpiX:
            return _widget->physicalDpiX();
        case PdmPhysicalDpiY:
            return _widget->physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget *_widget;
    mutable TextRecordingEngine _engine;
};

// The texts a widget paints itself, its children apart, in the order it paints them.
QStringList paintedTexts(QWidget *widget)
{
    TextRecordingDevice device(widget);
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.texts();
}

constexpr QChar kEllipsis = u'\u2026';

// The program's own texts that end with an ellipsis as written ("Test en cours…"): whole, not cut.
const QSet<QString> &ellipsisTexts()
{
    static const QSet<QString> texts = [] {
        QSet<QString> found;
        for (const QString &language : AppStrings::supportedLanguages()) {
            const AppStrings strings = AppStrings::of(language);
            for (const QString &key : AppStrings::keys()) {
                const QString text = strings.text(key);
                if (text.contains(kEllipsis))
                    found << text;
            }
            const UpdateLabels &labels = UpdateLabels::of(language);
            found << labels.downloadingUpdate << labels.openingInstaller;
        }
        return found;
    }();
    return texts;
}

// What a widget stands for, whole: the text its code keeps beside a shortened one ("fullText", a
// text or a list), its accessible name and tooltip, its own text when that is not shortened, and
// the rows of a list it draws.
QStringList wholeTexts(const QWidget *widget)
{
    QStringList whole;
    const QVariant full = widget->property("fullText");
    if (full.canConvert<QStringList>())
        whole << full.toStringList();
    whole << widget->accessibleName() << widget->toolTip();
    QStringList own;
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        own << field->text() << field->placeholderText();
    else if (const auto *box = qobject_cast<const QComboBox *>(widget))
        own << box->currentText();
    else
        own << textOf(widget);
    for (const QString &text : std::as_const(own)) {
        if (!text.contains(kEllipsis) || ellipsisTexts().contains(text))
            whole << text;
    }
    const auto *view = widget->parentWidget() ? qobject_cast<const QAbstractItemView *>(widget->parentWidget()) : nullptr;
    if (view && view->viewport() == widget && view->model()) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()) && row < 2000; ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
                whole << index.data(role).toString();
        }
    }
    whole.removeAll(QString());
    return whole;
}

// True when the visible pieces of a shortened text ("Terrass…") appear, in order, in a whole one.
bool holdsPieces(const QString &wholeText, const QString &shortened)
{
    // Both as a line reads: the pieces are compared with their blanks simplified, and without the
    // joiner an Arabic letter cut before the ellipsis keeps its joined form with.
    const QString whole = wholeText.simplified();
    qsizetype from = 0;
    bool any = false;
    for (const QString &piece : QString(shortened).remove(u'\u200d').split(kEllipsis)) {
        const QString trimmed = piece.simplified();
        if (trimmed.isEmpty())
            continue;
        from = whole.indexOf(trimmed, from);
        if (from < 0)
            return false;
        from += trimmed.size();
        any = true;
    }
    return any;
}

// A text cut on purpose (the widget marked "elided", as a screen's form asks for one line) whose
// whole a tap or an assistive tool reaches: the fullText, accessible name or tooltip of the widget
// or of the control it is drawn in holds it.
bool wholeReachable(const QWidget *widget, const QString &shown)
{
    if (!widget->property("elided").toBool())
        return false;
    for (const QWidget *carrier = widget; carrier; carrier = carrier->parentWidget()) {
        const bool control = qobject_cast<const QAbstractButton *>(carrier) != nullptr;
        if (carrier == widget || control) {
            QStringList carried;
            const QVariant full = carrier->property("fullText");
            if (full.canConvert<QStringList>())
                carried << full.toStringList();
            carried << carrier->accessibleName() << carrier->toolTip();
            for (const QString &text : std::as_const(carried)) {
                if (!text.isEmpty() && holdsPieces(text, shown))
                    return true;
            }
        }
        if (control || carrier->isWindow())
            break;
    }
    return false;
}

// Every visible widget with the texts it paints; a text counts as shown elsewhere when another
// widget of the same layer paints it whole.
struct PaintedScreen
{
    std::map<const QWidget *, QStringList> painted;
    std::map<const QWidget *, QString> joined;

    explicit PaintedScreen(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets) {
            const QStringList texts = paintedTexts(widget);
            if (texts.isEmpty())
                continue;
            painted[widget] = texts;
            joined[widget] = texts.join(u' ').simplified();
        }
    }

    [[nodiscard]] bool shownElsewhere(const QWidget *widget, const QString &whole) const
    {
        const QString wanted = whole.simplified();
        if (wanted.isEmpty())
            return false;
        const QWidget *layer = layerOf(widget);
        for (const auto &[other, text] : joined) {
            if (other != widget && layerOf(other) == layer && text.contains(wanted))
                return true;
        }
        return false;
    }
};

// Texts the code shortened with an ellipsis (an eliding label, a button fitted to its width, a
// price or a name a delegate cut to its box): cut, unless their whole text is shown elsewhere on
// the same screen.
void elidedTextProblems(const PaintedScreen &screen, std::set<const QWidget *> &reported, QStringList &problems)
{
    for (const auto &[widget, texts] : screen.painted) {
        if (reported.count(widget))
            continue;
        const QStringList whole = wholeTexts(widget);
        for (const QString &text : texts) {
            const QString shown = text.simplified();
            if (!shown.contains(kEllipsis))
                continue;
            if (ellipsisTexts().contains(shown)
                || std::any_of(whole.cbegin(), whole.cend(), [&](const QString &w) { return w.simplified().contains(shown); }))
                continue;
            const auto found = std::find_if(whole.cbegin(), whole.cend(),
                                            [&](const QString &w) { return holdsPieces(w, shown); });
            if ((found != whole.cend() && screen.shownElsewhere(widget, *found)) || wholeReachable(widget, shown))
                continue;
            problems << pathOf(widget) + u' ' + quoted(shown) + u" is cut: shortened to its box"_s
                            + (found != whole.cend() ? u", and "_s + quoted(*found) + u" is shown nowhere else"_s
                                                     : QString());
            reported.insert(widget);
            break;
        }
    }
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

// What a floating control must leave uncovered: a control, a text, a card (a framed box, a tappable
// frame, a row of a scrolled list).
bool isCardOrControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const TapFrame *>(widget)
        || !textOf(widget).isEmpty())
        return true;
    if (const auto *frame = qobject_cast<const QFrame *>(widget)) {
        const QFrame::Shape shape = frame->frameShape();
        if (shape != QFrame::NoFrame && shape != QFrame::HLine && shape != QFrame::VLine
            && !qobject_cast<const QAbstractScrollArea *>(widget))
            return true;
    }
    const QWidget *parent = widget->parentWidget();
    return parent && isScrolledContent(parent->parentWidget());
}

// The cards and controls a floating control lies over where the screen stands now: widgets, and
// the items of a list drawn by a view.
void coveredBy(const QWidget *control, const QList<QWidget *> &widgets, const QString &where, QStringList &problems)
{
    const QRect covered = windowRect(control);
    const QWidget *layer = layerOf(control);
    for (const QWidget *widget : widgets) {
        if (widget == control || !widget->isVisible() || layerOf(widget) != layer || control->isAncestorOf(widget)
            || widget->isAncestorOf(control))
            continue;
        if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
            const QRect shown = visibleWindowRect(view->viewport());
            const QPoint origin = view->viewport()->mapTo(view->window(), QPoint(0, 0));
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()) && row < 2000; ++row) {
                const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                const QRect item = view->visualRect(index).translated(origin) & shown;
                if (!item.isEmpty() && item.intersects(covered))
                    problems << u"%1 covers %2 %3%4"_s.arg(pathOf(control), pathOf(widget),
                                                           quoted(index.data().toString()), where);
            }
            continue;
        }
        if (!isCardOrControl(widget))
            continue;
        const QRect rect = visibleWindowRect(widget);
        if (!rect.isEmpty() && rect.intersects(covered))
            problems << u"%1 covers %2 %3%4"_s.arg(pathOf(control), pathOf(widget), quoted(textOf(widget)), where);
    }
}

// A floating control (a button placed over the page, outside its parent's layout) may cover no
// card, control or text: neither where the screen opens nor at the end of a list it lies over.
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
    QStringList found;
    for (const QPointer<QWidget> &control : controls) {
        if (control)
            coveredBy(control, widgets, QString(), found);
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
            if (before == bar->maximum())
                continue;
            bar->setValue(bar->maximum());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            if (!control || !area)
                continue;
            QList<QWidget *> inside = area->viewport()->findChildren<QWidget *>();
            inside.prepend(area);
            coveredBy(control, inside, u" at the end of "_s + pathOf(area), found);
            area->verticalScrollBar()->setValue(before);
            QCoreApplication::processEvents();
        }
    }
    found.removeDuplicates();
    problems << found;
}

struct NoticeCheck
{
    const SnackBar *notice;
    QRect body;
    QStringList &problems;

    void covers(const QString &what) const
    {
        problems << u"the notice %1 covers %2"_s.arg(quoted(notice->message()), what);
    }
};

// The tappable widgets and the entries of item views (a grid's tiles) inside one scroll area that
// lie under the notice where the area stands now. Answers whether any did.
bool scrolledUnderNotice(QAbstractScrollArea *area, const NoticeCheck &check, QSet<QString> &reported)
{
    bool found = false;
    for (QWidget *widget : area->viewport()->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !isTappable(widget) || scrollAreaHolding(widget) != area
            || !visibleWindowRect(widget).intersects(check.body))
            continue;
        found = true;
        const QString what = pathOf(widget) + u' ' + quoted(textOf(widget));
        if (!reported.contains(what)) {
            reported << what;
            check.covers(what);
        }
    }
    auto *view = qobject_cast<QAbstractItemView *>(area);
    if (!view || !view->model())
        return found;
    const QRect viewport = visibleWindowRect(view->viewport());
    const QPoint origin = view->viewport()->mapTo(view->window(), QPoint(0, 0));
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()) && row < 2000; ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        const QRect shown = view->visualRect(index).translated(origin) & viewport;
        if (shown.isEmpty() || !shown.intersects(check.body))
            continue;
        found = true;
        const QString what = pathOf(view) + u' ' + quoted(index.data().toString());
        if (!reported.contains(what)) {
            reported << what;
            check.covers(what);
        }
    }
    return found;
}

// Where a scroll area's rows, tiles and controls come and go as it scrolls or its content changes:
// all of a list or a grid, the columns a scrolled column's controls fill; none without any.
std::optional<QRect> tappableRegion(const QAbstractScrollArea *area)
{
    const QRect viewport = visibleWindowRect(area->viewport());
    if (const auto *view = qobject_cast<const QAbstractItemView *>(area)) {
        if (!view->model() || view->model()->rowCount(view->rootIndex()) == 0)
            return std::nullopt;
        return viewport;
    }
    if (qobject_cast<const WidgetListView *>(area))
        return viewport;
    std::optional<std::pair<int, int>> across;
    for (const QWidget *widget : area->viewport()->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !isTappable(widget) || scrollAreaHolding(widget) != area)
            continue;
        const QRect rect = windowRect(widget);
        across = across ? std::pair(std::min(across->first, rect.left()), std::max(across->second, rect.right()))
                        : std::pair(rect.left(), rect.right());
    }
    if (!across)
        return std::nullopt;
    return QRect(QPoint(across->first, viewport.top()), QPoint(across->second, viewport.bottom())) & viewport;
}

// A notice lies over nothing staff tap, and no dialog lies over the notice's own:
// - a control that stays put (a bar of buttons, a dialog's buttons, a field) under it swallows the
//   tap aimed at it;
// - so does a row, a tile or a control of a scrolled part wherever the part stands, whether or
//   not scrolling could bring it out: the part is looked at where it stands, at its top and at its
//   end;
// - a list, a grid, or the columns a scrolled column's controls fill, change what lies under it
//   without anything moving (a category picked, a row arriving): the notice lying over one is
//   reported even where nothing stands under it now;
// - what an open dialog covers cannot be tapped anyway, but a notice under one cannot be closed.
void noticeProblems(const QList<QWidget *> &widgets, QStringList &problems)
{
    for (const QWidget *widget : widgets) {
        const auto *notice = qobject_cast<const SnackBar *>(widget);
        if (!notice)
            continue;
        const NoticeCheck check{notice, windowRect(notice), problems};
        if (OverlayDialog::covers(notice))
            problems << u"the notice %1 lies under a dialog: its close and its action cannot be tapped"_s.arg(
                quoted(notice->message()));
        for (const QWidget *own : {static_cast<const QWidget *>(notice->actionButton()),
                                   static_cast<const QWidget *>(notice->closeButton())}) {
            if (own && (!notice->window()->rect().contains(windowRect(own)) || !tapAtCentreLands(own)))
                problems << u"the notice %1 keeps %2 out of reach"_s.arg(quoted(notice->message()), pathOf(own));
        }
        std::vector<QPointer<QAbstractScrollArea>> areas;
        for (QWidget *other : widgets) {
            if (layerOf(other) == notice || OverlayDialog::covers(other))
                continue;
            if (auto *area = qobject_cast<QAbstractScrollArea *>(other)) {
                const std::optional<QRect> region = tappableRegion(area);
                if (region && region->intersects(check.body))
                    areas.emplace_back(area);
            }
            if (!isTappable(other) || insideScrolledContent(other))
                continue;
            const QRect rect = visibleWindowRect(other);
            if (!rect.isEmpty() && rect.intersects(check.body))
                check.covers(pathOf(other) + u' ' + quoted(textOf(other)));
        }
        QSet<QString> reported;
        for (const QPointer<QAbstractScrollArea> &area : areas) {
            if (!area)
                continue;
            QScrollBar *bar = area->verticalScrollBar();
            const int before = bar->value();
            bool found = false;
            for (const int value : {before, bar->minimum(), bar->maximum()}) {
                if (!area)
                    break;
                bar->setValue(value);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
                if (area)
                    found = scrolledUnderNotice(area, check, reported) || found;
            }
            if (!area)
                continue;
            bar->setValue(before);
            QCoreApplication::processEvents();
            if (!found)
                problems << u"the notice %1 lies over %2, whose rows and controls come and go under it"_s.arg(
                    quoted(notice->message()), pathOf(area));
        }
    }
}

// An open drop-down shows whole rows a finger can hit, inside the window.
void popupProblems(const QWidget *root, QStringList &problems)
{
    const QWidget *window = root->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QList<QComboBox *> boxes = root->findChildren<QComboBox *>();
    for (const QComboBox *box : boxes) {
        const QAbstractItemView *view = box->isVisible() ? box->view() : nullptr;
        const QWidget *popup = view ? view->window() : nullptr;
        if (!popup || popup == window || !popup->isVisible() || !view->model())
            continue;
        const QString what = u"the list of "_s + pathOf(box);
        if (!area.contains(popup->geometry()))
            problems << what + u" runs past the window: %1 at (%2,%3)"_s.arg(sizeText(popup->size()))
                                   .arg(popup->x() - area.x())
                                   .arg(popup->y() - area.y());
        const auto *list = qobject_cast<const QListView *>(view);
        const QRect shown = view->viewport()->rect();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()) && row < 2000; ++row) {
            if (list && list->isRowHidden(row))
                continue;
            const QModelIndex index = view->model()->index(row, box->modelColumn(), view->rootIndex());
            const QRect item = view->visualRect(index);
            const QString entry = quoted(index.data().toString());
            if (item.height() < Theme::minimumTouchTarget)
                problems << what + u": the row %1 is %2 px high, too small to tap (at least %3)"_s.arg(entry)
                                       .arg(item.height())
                                       .arg(Theme::minimumTouchTarget);
            if (item.intersects(shown) && !shown.contains(item))
                problems << what + u": the row %1 is cut by the list's edge"_s.arg(entry);
            else if (item.intersects(shown) && view->sizeHintForIndex(index).width() > shown.width())
                problems << what + u": the row %1 is cut: needs %2 px of width, has %3"_s.arg(entry)
                                       .arg(view->sizeHintForIndex(index).width())
                                       .arg(shown.width());
        }
    }
}

// The open lists (a drop-down's) drawn where they lie over the window, as staff see them.
void drawPopups(const QWidget *window, QPixmap &picture)
{
    QPainter painter(&picture);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->windowType() != Qt::Popup)
            continue;
        const QWidget *owner = top->parentWidget();
        while (owner && owner != window)
            owner = owner->parentWidget();
        if (owner)
            painter.drawPixmap(top->geometry().topLeft() - origin, top->grab());
    }
}

bool isCompactTarget(const QWidget *widget)
{
    return widget->property("compactTarget").toBool();
}

void labelProblems(const QLabel *label, const PaintedScreen &screen, std::set<const QWidget *> &reported,
                   QStringList &problems)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const QString what = pathOf(label) + u' ' + quoted(label->text());
    // A label marked "elided" is cut on purpose; that passes only when its whole text is shown
    // elsewhere on the screen.
    const bool excused = label->property("elided").toBool() && screen.shownElsewhere(label, label->text());
    const auto cut = [&](const QString &problem) {
        if (excused)
            return;
        problems << what + problem;
        reported.insert(label);
    };
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            cut(u" is cut: needs %1 px of height at width %2, has %3"_s.arg(needed).arg(label->width()).arg(
                label->height()));
        const int longestWord = label->minimumSizeHint().width();
        if (longestWord > label->width())
            cut(u" is cut: a word needs %1 px of width, has %2"_s.arg(longestWord).arg(label->width()));
        return;
    }
    QSize needed = label->sizeHint();
    // An eliding label paints its text shortened: the painted texts tell whether it is cut.
    if (const auto *plain = qobject_cast<const PlainLabel *>(label); plain && plain->elideMode() != Qt::ElideNone)
        needed.setWidth(label->minimumSizeHint().width());
    if (needed.width() > label->width() || needed.height() > label->height() + 1)
        cut(u" is cut: needs %1 px, has %2"_s.arg(sizeText(needed), sizeText(label->size())));
}

// The width a push button's shown text needs, as QPushButton measures it: a button that sizes
// itself otherwise (to a label it shortens) is judged by what it shows.
QSize pushButtonNeed(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    int width = 0;
    int height = 0;
    if (!button->icon().isNull()) {
        width = button->iconSize().width() + 4;
        height = button->iconSize().height();
    }
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    width += text.width();
    height = qMax(height, text.height());
    option.rect.setSize(QSize(width, height));
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), button);
}

void buttonProblems(const QAbstractButton *button, QStringList &problems)
{
    const QString what = pathOf(button) + u' ' + quoted(button->text());
    if (!button->text().isEmpty()) {
        const auto *push = qobject_cast<const QPushButton *>(button);
        const QSize needed = push ? pushButtonNeed(push) : button->sizeHint();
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
    settleLayouts();
    if (options.settle && made)
        options.settle(made);
    settleLayouts();
    std::optional<NoticeFit> withoutNotice;
    if (options.notice && made) {
        withoutNotice = NoticeFit::of(&window);
        options.notice(made);
        settleLayouts();
    }

    const QString prefix = u"%1 %2 %3: "_s.arg(shot.language, shot.orientation, sizeText(shot.size));
    if (window.size() != shot.size)
        problems << prefix + u"the window needs %1 px, the screen is %2"_s.arg(
            sizeText(window.size()), sizeText(shot.size));
    for (const QString &problem : layoutProblems(&window))
        problems << prefix + problem;
    for (const QString &problem : smallTextProblems(&window))
        problems << prefix + problem;
    if (withoutNotice) {
        for (const QString &problem : withoutNotice->lostIn(&window))
            problems << prefix + problem;
    }

    const QString started = screenshotsStartedInArabic() ? u"_started_ar"_s : QString();
    const QString file = QDir(screenshotDirectory())
                             .filePath(u"%1_%2_%3%4.png"_s.arg(name, shot.language, shot.form, started));
    QPixmap picture = window.grab();
    drawPopups(&window, picture);
    if (!picture.save(file))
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
        {u"fr"_s, u"landscape"_s, QSize(1366, 768), u"landscape"_s},
        {u"fr"_s, u"landscape"_s, QSize(1024, 768), u"landscape_1024"_s},
        {u"fr"_s, u"portrait"_s, QSize(768, 1366), u"portrait"_s},
        {u"fr"_s, u"portrait"_s, QSize(800, 1280), u"portrait_800"_s},
        {u"ar"_s, u"landscape"_s, QSize(1366, 768), u"landscape"_s},
        {u"ar"_s, u"landscape"_s, QSize(1024, 768), u"landscape_1024"_s},
        {u"ar"_s, u"portrait"_s, QSize(768, 1366), u"portrait"_s},
        {u"ar"_s, u"portrait"_s, QSize(800, 1280), u"portrait_800"_s},
    };
    return shots;
}

const QList<ScreenshotShot> &screenshotShotsInEveryLanguage()
{
    static const QList<ScreenshotShot> shots = [] {
        QList<ScreenshotShot> all = screenshotShots();
        for (const QString &language : {u"en"_s, u"es"_s}) {
            for (const ScreenshotShot &shot : screenshotShots()) {
                if (shot.language == u"fr"_s)
                    all << ScreenshotShot{language, shot.orientation, shot.size, shot.form};
            }
        }
        return all;
    }();
    return shots;
}

void settleLayouts()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

QString screenshotLanguage()
{
    return g_language;
}

bool screenshotsStartedInArabic()
{
    // As the till resolves its language at start when none is stored.
    static const bool arabic = AppStrings::resolveLanguage(QString(), QLocale::system().name()) == u"ar";
    return arabic;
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
        // A drop-down's open list is a window of its own, checked by popupProblems.
        if (widget->isVisibleTo(window) && widget->isVisible() && !widget->isWindow() && widget->window() == window)
            shown << widget;
    }
    const PaintedScreen painted(shown);
    std::set<const QWidget *> reported;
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
            labelProblems(label, painted, reported, problems);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            buttonProblems(button, problems);
        else if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
            documentProblems(edit, problems);
    }
    elidedTextProblems(painted, reported, problems);
    textOverTextProblems(shown, problems);
    floatingControlProblems(shown, problems);
    noticeProblems(shown, problems);
    popupProblems(root, problems);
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
    QList<ScreenshotShot> shots = options.shots.isEmpty() ? screenshotShots() : options.shots;
    if (screenshotsStartedInArabic())
        std::stable_partition(shots.begin(), shots.end(),
                              [](const ScreenshotShot &shot) { return shot.language == u"ar"; });
    for (const ScreenshotShot &shot : std::as_const(shots))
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
