/*
 * Draws the update banner from the state of an UpdateGateController. The child widgets are created
 * once in the constructor, and each refresh rewrites their texts and decides which are visible, so
 * the banner keeps no update state of its own. User input leaves only as signals: the two buttons
 * have theirs, and a release elsewhere on the banner becomes a tap. The message sits in a label
 * that shortens it to two lines for its current width.
 */
#include "update_banner.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "update/update_gate_controller.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// Text on at most two lines, the second ending with an ellipsis when the text is longer.
class TwoLineLabel final : public QLabel
{
public:
    explicit TwoLineLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // The text's own width must not widen the banner; the label takes whatever the row has
        // left and fits its text to that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setFullText(const QString &text)
    {
        // Kept apart from the displayed text, which may be shortened, so a wider label can show
        // the dropped words again.
        _full = text;
        _fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        _fit();
    }

private:
    bool _fits(const QString &text) const
    {
        const QFontMetrics metrics = fontMetrics();
        // The height is practically unlimited, so the result tells how tall the wrapped text would
        // become. A width of zero is raised to 1 to keep the rectangle valid.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width()), 100000),
                                                  Qt::TextWordWrap, text);
        return bounds.height() <= twoLines();
    }

    // Measured on the text itself as it is laid out: twice the line spacing misses a pixel or two
    // of the rounded line heights at some sizes, and Arabic lines, drawn in the Arabic font, are
    // taller than Latin ones. Either way the text would be cut where it fits.
    int twoLines() const
    {
        // Without the word wrap flag, each copy of a one-line text stays on its own line, giving
        // exactly two lines. An empty text is measured as "X" so the height does not collapse.
        const QString sample = _full.isEmpty() ? u"X"_s : _full;
        return fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, sample + u'\n' + sample).height();
    }

    void _fit()
    {
        // The style sheet's font must be in place before measuring, or the text would be fitted to
        // the wrong size.
        ensurePolished();
        setMaximumHeight(twoLines() + 2);
        // Below 10 pixels there is no useful width to fit to, so the full text is set and the next
        // resize fits it.
        if (width() < 10 || _fits(_full)) {
            setText(_full);
            return;
        }
        // Binary search for the longest prefix that fits with its ellipsis. low is the best length
        // found so far and high the largest still possible. The middle is rounded up so the range
        // always shrinks: with low 4 and high 5 it tries 5, while rounding down would try 4
        // forever. If no prefix fits, the ellipsis stands alone.
        qsizetype low = 0;
        qsizetype high = _full.size();
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (_fits(_full.left(middle).trimmed() + u'…'))
                low = middle;
            else
                high = middle - 1;
        }
        setText(_full.left(low).trimmed() + u'…');
    }

    QString _full;
};

QPushButton *bannerButton(QWidget *parent, const QString &name)
{
    QPushButton *button = Buttons::text(QString(), parent, name);
    button->setStyleSheet(u"QPushButton { color: white; font-weight: 600; min-height: 48px; padding: 0 8px; }"
                          "QPushButton:disabled { color: rgba(255,255,255,0.45); }"_s);
    return button;
}

} // namespace

UpdateBanner::UpdateBanner(QWidget *parent) : QFrame(parent)
{
    TapAccessibility::install();
    setObjectName(u"update_banner"_s);
    setMaximumWidth(maximumWidth);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);

    _icon = new QLabel(this);
    _icon->setObjectName(u"update_banner_icon"_s);
    _icon->setFixedSize(20, 20);
    row->addWidget(_icon);

    _text = new TwoLineLabel(this);
    _text->setObjectName(u"update_banner_text"_s);
    _text->setStyleSheet(u"color: white; font-size: 14px; font-weight: 600;"_s);
    row->addWidget(_text, 1);

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"update_banner_progress"_s);
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setFixedSize(64, 4);
    row->addWidget(_progress);

    _spinner = new QProgressBar(this);
    _spinner->setObjectName(u"update_banner_spinner"_s);
    // An empty range puts a QProgressBar into its busy animation, which needs no value.
    _spinner->setRange(0, 0);
    _spinner->setTextVisible(false);
    _spinner->setFixedSize(24, 4);
    row->addWidget(_spinner);

    _install = bannerButton(this, u"update_banner_install"_s);
    row->addWidget(_install);
    _retry = bannerButton(this, u"update_banner_retry"_s);
    row->addWidget(_retry);

    _countdown = new QLabel(this);
    _countdown->setObjectName(u"update_banner_countdown"_s);
    _countdown->setStyleSheet(u"color: white; font-weight: 700;"_s);
    row->addWidget(_countdown);

    connect(_install, &QPushButton::clicked, this, &UpdateBanner::installRequested);
    connect(_retry, &QPushButton::clicked, this, &UpdateBanner::retryRequested);
}

void UpdateBanner::refresh(const UpdateGateController &gate, quint32 color)
{
    const UpdateLabels &labels = gate.labels();
    // The id selector keeps the background off the child widgets. The colour is read as 0xAARRGGBB
    // and written with its alpha, so 0xFF112233 becomes #ff112233.
    setStyleSheet(u"#update_banner { background: %1; border-radius: 12px; }"_s.arg(
        QColor::fromRgba(color).name(QColor::HexArgb)));
    _icon->setPixmap(Icons::pixmap(gate.file() ? Icon::Check : Icon::Download, Qt::white, 20, layoutDirection(),
                                   devicePixelRatioF()));

    const QString message = gate.bannerMessage();
    // The cast holds because the constructor creates _text as a TwoLineLabel. The accessible name
    // and tooltip below get the uncut message.
    static_cast<TwoLineLabel *>(_text)->setFullText(message);
    setAccessibleName(message);
    setToolTip(message);

    // Each flag excludes those before it, so at most one of the five widgets shows. With both a
    // file and an error, for example, install is offered and retry is not; the countdown appears
    // only for an urgent release when nothing else applies.
    const bool downloading = gate.isDownloading();
    const bool installing = !downloading && gate.isInstalling();
    const bool offersInstall = !downloading && !installing && gate.file().has_value();
    const bool offersRetry = !downloading && !installing && !offersInstall && gate.error().has_value();
    const bool counting = !downloading && !installing && !offersInstall && !offersRetry
        && gate.release() && gate.release()->urgent;

    _progress->setVisible(downloading);
    // The bar counts in thousandths: a progress of 0.25 becomes 250.
    _progress->setValue(static_cast<int>(gate.progress() * 1000));
    _spinner->setVisible(installing);
    _install->setVisible(offersInstall);
    Buttons::setPlainText(_install, labels.install);
    _install->setAccessibleName(labels.install);
    _install->setEnabled(!gate.isBusy());
    _retry->setVisible(offersRetry);
    Buttons::setPlainText(_retry, labels.retry);
    _retry->setAccessibleName(labels.retry);
    _countdown->setVisible(counting);
    _countdown->setText(QString::number(gate.countdown()) + u" s"_s);
}

void UpdateBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that slides off the banner before release is no tap. The labels let mouse events
    // through to here, while the enabled buttons keep their own.
    if (rect().contains(event->position().toPoint()))
        tap();
    QFrame::mouseReleaseEvent(event);
}
