#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QPixmap;
class QToolButton;
class QWidget;

// The one icon set of the application: glyphs of the Material icons font, drawn in the theme's
// colours at any size. Icons whose meaning has a direction (arrows, sign-out) are mirrored while
// the application runs right to left.
enum class Icon {
    QrCode,
    PhonelinkErase,
    Receipt,
    ReceiptLong,
    Restaurant,
    DeliveryDining,
    TakeoutDining,
    Storefront,
    Person,
    PersonAdd,
    TableRestaurant,
    CalendarMonth,
    EventBusy,
    Schedule,
    Kitchen,
    Pause,
    Delete,
    PointOfSale,
    Keyboard,
    KeyboardHide,
    History,
    Edit,
    Close,
    Sync,
    Print,
    Settings,
    Language,
    Logout,
    Login,
    Error,
    Info,
    Refresh,
    Search,
    Check,
    CheckCircle,
    ArrowBack,
    ChevronForward,
    ExpandMore,
    Add,
    Remove,
    Backspace,
    Menu,
    MoreVert,
    Visibility,
    Summarize,
    CloudOff,
    Lock,
    Phone,
    Payments,
    HourglassEmpty,
    DeleteSweep,
    Wifi,
    WifiOff,
    Scale,
    BarcodeScanner,
    Dns,
    CloudUpload,
    PowerSettings,
    AdminPanel,
    SystemUpdate,
    Category,
    FormatListNumbered,
    Download,
    CreditCard,
    Shift,
    Enter,
    SpaceBar,
    CallMissed,
    CallMade,
    CallReceived,
    Merge,
    Split,
    Badge,
    LockClock,
    EventAvailable,
    PersonSearch,
    Tune,
    FilterList,
    Clear,
    Link,
    NetworkCheck,
    NetworkSettings,
    Key,
    Mail,
    Pin,
    Cloud,
    ArrowDropDown,
    ExpandLess,
    SelectAll,
    ArrowDownward,
    ArrowUpward,
    Circle,
    CheckBox,
    CheckBoxBlank,
    CheckBoxMixed,
    RadioChecked,
    RadioUnchecked,
    MenuBook,
    Photo,
    Image,
    Block, // keep last: the table test walks every value up to it
};

struct IconGlyph
{
    Icon icon;
    char32_t codepoint; // in the Material icons font
    bool mirrored;      // drawn mirrored right to left
    const char *name;   // the font's own name for the glyph
};

class Icons final
{
public:
    // The font compiled into the program.
    static const QString resourceFont;

    // Registers the icon font with the font database (once, from any thread). False when no copy
    // can be read: icons are then drawn empty, nothing fails.
    static bool loadFont();
    [[nodiscard]] static bool fontLoaded();
    [[nodiscard]] static QString fontFamily();
    // Where the font is looked for: the program's own copy first, then beside the program
    // (fonts/) and the system's font folder.
    [[nodiscard]] static QStringList fontCandidates();
    // Registers the first readable font among paths; its family, or empty when none is.
    [[nodiscard]] static QString registerFont(const QStringList &paths);

    [[nodiscard]] static const IconGlyph &glyph(Icon icon);
    [[nodiscard]] static const QList<IconGlyph> &table();

    // The glyph drawn in colour in a square of px device-independent pixels, mirrored when the
    // icon has a direction and direction is right to left. Drawn once, then the same picture as an
    // icon of iconFor at that size.
    [[nodiscard]] static QPixmap pixmap(Icon icon, const QColor &color, int px,
                                        Qt::LayoutDirection direction, qreal devicePixelRatio = 1.0);
};

// An icon that draws itself at whatever size it is asked for, in color (disabled: the theme's
// disabled colour), mirrored with the application's current direction. px is the size it
// reports as its natural size.
[[nodiscard]] QIcon iconFor(Icon icon, const QColor &color, int px = 24);

// A square, touch-sized button showing only an icon; the tooltip is also its accessible name
// (update both with setIconButtonText on a language change).
[[nodiscard]] QToolButton *iconButton(Icon icon, const QString &tooltip, QWidget *parent,
                                      const QString &objectName = {}, const QColor &color = {},
                                      int px = 24);
void setIconButtonText(QToolButton *button, const QString &tooltip);

// An icon standing alone (beside a text, above a message): the glyph in a square of px pixels,
// in color, mirrored with the application's direction when it has one.
class IconView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconView)

public:
    IconView(Icon icon, const QColor &color, int px = 24, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    // A list row shown again for another item changes its glyph in place.
    void setIcon(Icon icon);
    [[nodiscard]] QSize sizeHint() const override { return {_px, _px}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
    QColor _color;
    int _px;
};
