/*
 * Turns Icon values into pictures by drawing characters of one icon font. glyph() finds the
 * codepoint in a fixed table, and drawGlyph() paints it as text, mirrored when the row asks for it
 * and the direction is right to left. Buttons reach it through an icon engine that keeps finished
 * pictures in QPixmapCache, while IconView and the engine's paint() draw straight onto their
 * painter. Drawing a glyph first calls loadFont(), which tries to register the font once under a
 * mutex and remembers the outcome, so whichever caller comes first loads it.
 */
#include "ui/kit/icons.h"

#include "ui/kit/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QToolButton>

#include <mutex>


using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcIcons, "zanto.icons")

namespace {

// Built at the first call and kept for the whole run, so references to its rows stay valid. An
// Icon is looked up by value, not by position, so the rows may stand in any order except the
// first, which glyph() falls back on. A new Icon needs a row here.
const QList<IconGlyph> &glyphs()
{
    // Codepoints from the font's own codepoints list (Debian's fonts-material-design-icons-iconfont).
    static const QList<IconGlyph> table{
        {Icon::QrCode, 0xef6b, false, "qr_code"},
        {Icon::PhonelinkErase, 0xe0db, false, "phonelink_erase"},
        {Icon::Receipt, 0xe8b0, false, "receipt"},
        {Icon::ReceiptLong, 0xef6e, false, "receipt_long"},
        {Icon::Restaurant, 0xe56c, false, "restaurant"},
        {Icon::DeliveryDining, 0xea72, true, "delivery_dining"},
        {Icon::TakeoutDining, 0xea74, false, "takeout_dining"},
        {Icon::Storefront, 0xea12, false, "storefront"},
        {Icon::Person, 0xe7fd, false, "person"},
        {Icon::PersonAdd, 0xe7fe, false, "person_add"},
        {Icon::TableRestaurant, 0xeac6, false, "table_restaurant"},
        {Icon::CalendarMonth, 0xebcc, false, "calendar_month"},
        {Icon::EventBusy, 0xe615, false, "event_busy"},
        {Icon::Schedule, 0xe8b5, false, "schedule"},
        {Icon::Kitchen, 0xeb47, false, "kitchen"},
        {Icon::Pause, 0xe034, false, "pause"},
        {Icon::Delete, 0xe872, false, "delete"},
        {Icon::PointOfSale, 0xf17e, false, "point_of_sale"},
        {Icon::Keyboard, 0xe312, false, "keyboard"},
        {Icon::KeyboardHide, 0xe31a, false, "keyboard_hide"},
        {Icon::History, 0xe889, false, "history"},
        {Icon::Edit, 0xe3c9, false, "edit"},
        {Icon::Close, 0xe5cd, false, "close"},
        {Icon::Sync, 0xe627, false, "sync"},
        {Icon::Print, 0xe8ad, false, "print"},
        {Icon::Settings, 0xe8b8, false, "settings"},
        // The language buttons show the translate glyph, not a globe.
        {Icon::Language, 0xe8e2, false, "translate"},
        {Icon::Logout, 0xe9ba, true, "logout"},
        {Icon::Login, 0xea77, true, "login"},
        {Icon::Error, 0xe000, false, "error"},
        {Icon::Info, 0xe88e, false, "info"},
        {Icon::Refresh, 0xe5d5, false, "refresh"},
        {Icon::Search, 0xe8b6, false, "search"},
        {Icon::Check, 0xe5ca, false, "check"},
        {Icon::CheckCircle, 0xe86c, false, "check_circle"},
        {Icon::ArrowBack, 0xe5c4, true, "arrow_back"},
        {Icon::ChevronForward, 0xe5cc, true, "chevron_right"},
        {Icon::ExpandMore, 0xe5cf, false, "expand_more"},
        {Icon::Add, 0xe145, false, "add"},
        {Icon::Remove, 0xe15b, false, "remove"},
        {Icon::Backspace, 0xe14a, true, "backspace"},
        {Icon::Menu, 0xe5d2, false, "menu"},
        {Icon::MoreVert, 0xe5d4, false, "more_vert"},
        {Icon::Visibility, 0xe8f4, false, "visibility"},
        {Icon::Summarize, 0xf071, false, "summarize"},
        {Icon::CloudOff, 0xe2c1, false, "cloud_off"},
        {Icon::Lock, 0xe897, false, "lock"},
        {Icon::Phone, 0xe0cd, false, "phone"},
        {Icon::Payments, 0xef63, false, "payments"},
        {Icon::HourglassEmpty, 0xe88b, false, "hourglass_empty"},
        {Icon::DeleteSweep, 0xe16c, false, "delete_sweep"},
        {Icon::Wifi, 0xe63e, false, "wifi"},
        {Icon::WifiOff, 0xe648, false, "wifi_off"},
        {Icon::Scale, 0xeb5f, false, "scale"},
        {Icon::BarcodeScanner, 0xf206, false, "qr_code_scanner"},
        {Icon::Dns, 0xe875, false, "dns"},
        {Icon::CloudUpload, 0xe2c3, false, "cloud_upload"},
        {Icon::PowerSettings, 0xe8ac, false, "power_settings_new"},
        {Icon::AdminPanel, 0xef3d, false, "admin_panel_settings"},
        {Icon::SystemUpdate, 0xe923, false, "update"},
        {Icon::Category, 0xe574, false, "category"},
        {Icon::FormatListNumbered, 0xe242, false, "format_list_numbered"},
        {Icon::Download, 0xf090, false, "download"},
        {Icon::CreditCard, 0xe870, false, "credit_card"},
        {Icon::Shift, 0xe318, false, "keyboard_capslock"},
        {Icon::Enter, 0xe31b, true, "keyboard_return"},
        {Icon::SpaceBar, 0xe256, false, "space_bar"},
        {Icon::CallMissed, 0xe0b4, true, "call_missed"},
        {Icon::CallMade, 0xe0b2, true, "call_made"},
        {Icon::CallReceived, 0xe0b5, true, "call_received"},
        {Icon::Merge, 0xeb98, false, "merge"},
        {Icon::Split, 0xe0b6, false, "call_split"},
        {Icon::Badge, 0xea67, false, "badge"},
        {Icon::LockClock, 0xef57, false, "lock_clock"},
        {Icon::EventAvailable, 0xe614, false, "event_available"},
        {Icon::PersonSearch, 0xf106, false, "person_search"},
        {Icon::Tune, 0xe429, false, "tune"},
        {Icon::FilterList, 0xe152, false, "filter_list"},
        {Icon::Clear, 0xe14c, false, "clear"},
        {Icon::Link, 0xe157, false, "link"},
        {Icon::NetworkCheck, 0xe640, false, "network_check"},
        {Icon::NetworkSettings, 0xe8be, false, "settings_ethernet"},
        {Icon::Key, 0xe0da, false, "vpn_key"},
        {Icon::Mail, 0xe158, false, "mail"},
        {Icon::Pin, 0xf045, false, "pin"},
        {Icon::Cloud, 0xe2bd, false, "cloud"},
        {Icon::ArrowDropDown, 0xe5c5, false, "arrow_drop_down"},
        {Icon::ExpandLess, 0xe5ce, false, "expand_less"},
        {Icon::SelectAll, 0xe162, false, "select_all"},
        {Icon::ArrowDownward, 0xe5db, false, "arrow_downward"},
        {Icon::ArrowUpward, 0xe5d8, false, "arrow_upward"},
        {Icon::Circle, 0xef4a, false, "circle"},
        {Icon::CheckBox, 0xe834, false, "check_box"},
        {Icon::CheckBoxBlank, 0xe835, false, "check_box_outline_blank"},
        {Icon::CheckBoxMixed, 0xe909, false, "indeterminate_check_box"},
        {Icon::RadioChecked, 0xe837, false, "radio_button_checked"},
        {Icon::RadioUnchecked, 0xe836, false, "radio_button_unchecked"},
        {Icon::MenuBook, 0xea19, false, "menu_book"},
        {Icon::Photo, 0xe410, false, "photo"},
        {Icon::Image, 0xe3f4, false, "image"},
        {Icon::Block, 0xe14b, false, "block"},
    };
    return table;
}

struct FontState
{
    std::mutex mutex;  // registered from a pool thread at start-up, used from the UI thread
    bool tried = false;
    QString family;
};

FontState &fontState()
{
    static FontState state;
    return state;
}

// Draws one glyph into painter's rect; nothing when the font is missing.
void drawGlyph(QPainter &painter, const QRect &rect, Icon icon, const QColor &color,
               Qt::LayoutDirection direction)
{
    // Loads the font if nothing has yet. An empty rect would give a pixel size of zero or less,
    // which QFont rejects.
    if (!Icons::loadFont() || rect.isEmpty())
        return;
    const IconGlyph &entry = Icons::glyph(icon);
    QFont font(Icons::fontFamily());
    // The shorter side sets the size, so a glyph in a 40 by 24 rect is set at 24 pixels and
    // centred.
    font.setPixelSize(qMin(rect.width(), rect.height()));
    // Only the icon font: a missing glyph must not be drawn from some other font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    // The painter is the caller's, so its font, pen and transform are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    if (entry.mirrored && direction == Qt::RightToLeft) {
        // Flips around the rect's own middle: x becomes left + right + 1 - x. For left 10 and
        // width 24, right is 33 and the shift 44, so the edges 10 and 34 change places and the
        // glyph stays in its rect.
        painter.translate(rect.left() + rect.right() + 1, 0);
        painter.scale(-1, 1);
    }
    const char32_t codepoint = entry.codepoint;
    // The length is given because the single codepoint has no terminating zero after it.
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&codepoint, 1));
    painter.restore();
}

// Buttons ask for their icon at every paint, and some widgets draw a glyph in their own paint:
// each glyph is drawn once per size, colour, scale and direction, then taken from the cache.
QPixmap glyphPixmap(Icon icon, const QColor &color, const QSize &size, qreal scale, Qt::LayoutDirection direction)
{
    // Everything that changes the picture has to be in the key, or one variant would be shown for
    // another. The colour goes in with its alpha; a disabled icon arrives here with its own colour
    // and so gets its own entry.
    const QString key = u"zanto_glyph:%1:%2:%3x%4@%5:%6"_s.arg(int(icon))
                            .arg(color.rgba())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(scale)
                            .arg(int(direction));
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    // The picture is made in physical pixels: 24 by 24 at scale 1.5 gives 36 by 36, and the ratio
    // set further down makes it count as 24 by 24 again.
    picture = QPixmap(size * scale);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the picture gets its ratio and is shared with the
        // cache; the glyph is thus drawn in physical pixels over the full rect.
        QPainter painter(&picture);
        drawGlyph(painter, QRect(QPoint(0, 0), size * scale), icon, color, direction);
    }
    picture.setDevicePixelRatio(scale);
    // Drawn before the icon font was there, it is blank: not kept.
    if (Icons::loadFont())
        QPixmapCache::insert(key, picture);
    return picture;
}

// Draws on request instead of holding pictures, so it is not tied to one size. The disabled colour
// and the application's direction are read at each drawing, so an icon made earlier follows a
// change of direction; its normal colour is fixed when it is made.
class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(Icon icon, QColor color, int px) : _icon(icon), _color(color), _px(px) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        drawGlyph(*painter, rect, _icon, mode == QIcon::Disabled ? Theme::disabledText() : _color,
                  QGuiApplication::layoutDirection());
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return glyphPixmap(_icon, mode == QIcon::Disabled ? Theme::disabledText() : _color, size, scale,
                           QGuiApplication::layoutDirection());
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The largest square that fits, as drawGlyph() uses only the shorter side: 40 by 24 gives
        // 24 by 24.
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_px, _px)}; }
    QString key() const override { return u"zanto_glyph"_s; }
    QIconEngine *clone() const override { return new GlyphIconEngine(_icon, _color, _px); }
    // Counts as a real icon even while the font is missing and it draws nothing.
    bool isNull() override { return false; }

private:
    Icon _icon;
    QColor _color;
    int _px;
};

} // namespace

// At file scope: the macro declares the initialiser that the resource compiler generated.
static void initIconFontResource()
{
    Q_INIT_RESOURCE(icon_font);
}

const QString Icons::resourceFont = u":/zanto/fonts/MaterialIcons-Regular.ttf"_s;

QStringList Icons::fontCandidates()
{
    QStringList candidates{resourceFont};
    // applicationDirPath() needs an application object, so without one this place is left out.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .filePath(u"fonts/MaterialIcons-Regular.ttf"_s);
    candidates << u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s;
    return candidates;
}

// A path that does not exist is passed over silently; a file that is there but yields no font
// family is logged, and the search goes on.
QString Icons::registerFont(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.constFirst();
        qCWarning(lcIcons).noquote() << "The icon font cannot be read:" << path;
    }
    return {};
}

bool Icons::loadFont()
{
    FontState &state = fontState();
    // Held during the registration too, so a second thread waits for the outcome instead of seeing
    // tried set and the family still empty.
    std::lock_guard lock(state.mutex);
    if (state.tried)
        return !state.family.isEmpty();
    // Set before the attempt and never cleared: a failure lasts for the run, and the warning that
    // lists the places is logged only once.
    state.tried = true;
    // Comes before registerFont(), which looks the font up under its resource path.
    initIconFontResource();
    state.family = registerFont(fontCandidates());
    if (state.family.isEmpty())
        qCWarning(lcIcons).noquote() << "The icon font cannot be read; icons stay empty. Looked in:"
                                     << fontCandidates().join(u", "_s);
    return !state.family.isEmpty();
}

bool Icons::fontLoaded()
{
    // Not a plain query: the first call does the loading.
    return loadFont();
}

QString Icons::fontFamily()
{
    // loadFont() has let go of its lock when it returns, and the family is not written again after
    // that, so it is read here without locking. Taking the mutex around this call would deadlock,
    // as std::mutex is not recursive.
    loadFont();
    return fontState().family;
}

const QList<IconGlyph> &Icons::table()
{
    return glyphs();
}

const IconGlyph &Icons::glyph(Icon icon)
{
    for (const IconGlyph &entry : glyphs())
        if (entry.icon == icon)
            return entry;
    // An icon without a row is shown as the first one, the QR code.
    return glyphs().constFirst();
}

QPixmap Icons::pixmap(Icon icon, const QColor &color, int px, Qt::LayoutDirection direction,
                      qreal devicePixelRatio)
{
    return glyphPixmap(icon, color, QSize(px, px), devicePixelRatio, direction);
}

QIcon iconFor(Icon icon, const QColor &color, int px)
{
    return QIcon(new GlyphIconEngine(icon, color, px));
}

QToolButton *iconButton(Icon icon, const QString &tooltip, QWidget *parent,
                        const QString &objectName, const QColor &color, int px)
{
    auto *button = new QToolButton(parent);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    // The default colour argument is invalid and stands for the theme's onSurfaceVariant.
    button->setIcon(iconFor(icon, color.isValid() ? color : Theme::onSurfaceVariant(), px));
    button->setIconSize(QSize(px, px));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setMinimumSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget);
    // QToolButton takes focus only by Tab by default; this adds the click.
    button->setFocusPolicy(Qt::StrongFocus);
    setIconButtonText(button, tooltip);
    return button;
}

void setIconButtonText(QToolButton *button, const QString &tooltip)
{
    // Screens say their buttons' texts again at every redraw: the same text tells assistive tools
    // nothing new.
    if (button->toolTip() != tooltip)
        button->setToolTip(tooltip);
    if (button->accessibleName() != tooltip)
        button->setAccessibleName(tooltip);
}

IconView::IconView(Icon icon, const QColor &color, int px, QWidget *parent)
    : QWidget(parent), _icon(icon), _color(color), _px(px)
{
    setFixedSize(px, px);
}

void IconView::setColor(const QColor &color)
{
    if (_color == color)
        return;
    _color = color;
    // Only asks for a repaint; several changes in a row can end in one paint.
    update();
}

void IconView::setIcon(Icon icon)
{
    if (_icon == icon)
        return;
    _icon = icon;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Uses the widget's own direction, where icons from iconFor() use the application's. Qt
    // repaints a widget when it is enabled or disabled, so the colour follows.
    drawGlyph(painter, rect(), _icon, isEnabled() ? _color : Theme::disabledText(),
              layoutDirection());
}
