/*
 * Supplies the application's colours, fonts, palette and stylesheet, and the text scale that goes
 * with the layout direction. apply() works out the scale first and then sets the style, font,
 * palette and stylesheet, because font() and styleSheet() read the scale through px().
 * followDirection() changes the scale later and sets the font and the stylesheet again if apply()
 * has already run; the two share one ThemeState. The arrows of combo boxes come from an event
 * filter on the application instead of the stylesheet. openFontsStepwise() uses each listed font
 * once ahead of the screens, one per turn of the event loop.
 */
#include "ui/kit/theme.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_style.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Colour roles derived from the seed 0x7C4DFF for a light scheme.
const QColor kPrimary(0x7C, 0x4D, 0xFF);
const QColor kPrimaryPressed(0x5E, 0x35, 0xD1);
const QColor kOnPrimary(0xFF, 0xFF, 0xFF);
const QColor kPrimaryContainer(0xE9, 0xDD, 0xFF);
const QColor kOnPrimaryContainer(0x22, 0x00, 0x5D);
const QColor kSurface(0xFF, 0xFF, 0xFF);
// The same value as pageBackground() returns. The palette uses both, so a change to one has to be
// made in the other.
const QColor kBackground(0xF6, 0xF5, 0xFB);
const QColor kOnSurface(0x1C, 0x1B, 0x1F);
const QColor kOnSurfaceVariant(0x49, 0x45, 0x4F);
const QColor kOutline(0x79, 0x74, 0x7E);
const QColor kOutlineVariant(0xCA, 0xC4, 0xD0);
const QColor kDisabled(0x9E, 0x9A, 0xA5);
const QColor kError(0xB3, 0x26, 0x1E);

// Gives the form the stylesheet takes, "#rrggbb" without alpha: kPrimary becomes "#7c4dff".
QString hex(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// The colours the statuses are known by; text takes a darker shade of the same hue when the
// colour itself would not read on its badge.
QColor toneBase(Theme::Tone tone)
{
    switch (tone) {
    case Theme::Tone::Primary:
        return kPrimary;
    case Theme::Tone::Success:
        return QColor(0x38, 0x8E, 0x3C);
    case Theme::Tone::Warning:
        return QColor(0xEF, 0x6C, 0x00);
    case Theme::Tone::Error:
        return kError;
    case Theme::Tone::Neutral:
        // Neutral leaves the switch and takes the colour of secondary text below.
        break;
    }
    return kOnSurfaceVariant;
}

// Mixes top at opacity alpha into bottom, channel by channel, and returns an opaque colour. With
// kPrimary at 0.08 over white, red is 124 * 0.08 + 255 * 0.92, about 245, which leaves a faint
// tint.
QColor over(const QColor &top, qreal alpha, const QColor &bottom)
{
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

// What apply() and followDirection() share, and what px() reads for each size.
struct ThemeState
{
    // Set by the first apply(). It keeps the arrow painter from being installed twice and tells
    // followDirection() whether there is a styled application to update.
    bool applied = false;
    // The factor for text sizes: 1.0 left to right, rightToLeftTextScale right to left.
    double scale = 1.0;
};

// The state is made on the first call, so px() and font() also work before apply(), at a scale of
// 1.0.
ThemeState &themeState()
{
    static ThemeState state;
    return state;
}

// The drop-down arrow of every combo box: a glyph of the icon font at icon size, drawn over the
// box after it painted itself (the stylesheet leaves the arrow's place empty). The stylesheet's
// own arrow needs a picture file, and the style's fallback is a tiny arrow in a bevelled frame.
class DropDownArrowPainter final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returns true only for a combo box's paint event, which it carries out itself; other events
    // go on to their objects untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and is called for the events of its objects at large,
        // so the cheap test of the type comes before the cast.
        if (event->type() != QEvent::Paint)
            return false;
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (!combo)
            return false;
        // The box paints itself first; the arrow goes on top.
        static_cast<QObject *>(combo)->event(event);
        // The style is asked where the arrow's field lies. It needs the box's rectangle, state and
        // layout direction for that, which initFrom() copies into the option.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.subControls = QStyle::SC_All;
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxArrow, combo);
        // The glyph takes iconSize at most and shrinks with a smaller field: a field 48 wide and
        // 20 high gives 20 if iconSize is larger. An empty field leaves nothing to draw.
        const int side = std::min({Theme::iconSize, arrow.width(), arrow.height()});
        if (side > 0) {
            QPainter painter(combo);
            const QRect square(arrow.center().x() - side / 2, arrow.center().y() - side / 2, side, side);
            iconFor(Icon::ArrowDropDown, Theme::onSurfaceVariant(), Theme::iconSize)
                .paint(&painter, square, Qt::AlignCenter,
                       combo->isEnabled() ? QIcon::Normal : QIcon::Disabled);
        }
        // The box has had this event through the direct call to event(), which goes past the event
        // filters and so does not come back here. Passing the event on would paint the box again,
        // over the arrow.
        return true;
    }
};

// The relative luminance of WCAG, from 0 for black to 1 for white: each channel is made linear
// first, then weighted, green the most and blue the least.
double luminance(const QColor &color)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}
} // namespace

// The WCAG contrast ratio. The lighter colour is put on top of the fraction, so the order of the
// arguments does not matter: black and white give 1.05 / 0.05 = 21, two equal colours give 1.
double Theme::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns the colour itself, as RGB, when it already reads on the background. It only ever
// darkens, so it is meant for light backgrounds.
QColor Theme::readableOn(const QColor &color, const QColor &background)
{
    // Darken step by step in HSL, keeping hue and saturation, until the text reads at 4.5:1.
    QColor shade = color.toHsl();
    // Each step takes 0.02 off the lightness, for example from 0.47 to 0.45. The second condition
    // ends the loop at black, whatever contrast that reaches.
    while (contrast(shade, background) < minimumContrast && shade.lightnessF() > 0.0f)
        shade.setHslF(shade.hslHueF(), shade.hslSaturationF(),
                      std::max(0.0f, shade.lightnessF() - 0.02f));
    return shade.toRgb();
}

// The result is opaque, 12 percent of the tone over the surface colour, so toneText() can measure
// its contrast against the colour the badge really shows.
QColor Theme::toneBackground(Tone tone)
{
    return over(toneBase(tone), 0.12, kSurface);
}

// The shade is chosen for this tone's own badge. Text of the same tone on another background needs
// readableOn() with that background.
QColor Theme::toneText(Tone tone)
{
    return readableOn(toneBase(tone), toneBackground(tone));
}

// The ground of the ticket preview, where the stylesheet fixes the text to black. It is apart from
// surface(), though both are white, so that a change of the surface colour leaves the preview as
// it is.
QColor Theme::paper()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

QColor Theme::amber()
{
    return QColor(0xFF, 0x8F, 0x00);
}

// In order of preference: Qt looks in the later families for characters the earlier ones lack, so
// the order decides which font draws a text.
QStringList Theme::fontFamilies()
{
    return {u"Noto Sans"_s, u"Noto Sans Arabic"_s, u"Noto Naskh Arabic"_s, u"DejaVu Sans"_s};
}

// pixelSize is the size before scaling. px() is applied here, so passing a size that has already
// been through px() would scale it twice.
QFont Theme::font(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies(fontFamilies());
    font.setPixelSize(px(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

namespace {

// One font to open ahead of its use. The size is unscaled: Theme::font() scales a text's size,
// while an icon's goes to Icons as it stands.
struct ScaleFont
{
    int size;
    int weight;
    bool italic = false;
    // The icon font at that size.
    bool icon = false;
};

// The sizes and weights the stylesheet and the screens draw with: the text's (a button's label
// shrunk to fit takes 15 and 14, a cart line's comment is in italics) and the icons'.
constexpr ScaleFont scaleFonts[] = {
    {Theme::bodySize, 400},   {Theme::bodySize, 500},   {Theme::bodySize, 700},
    {Theme::detailSize, 400}, {Theme::detailSize, 700}, {Theme::titleSize, 500},
    {Theme::titleSize, 700},  {Theme::detailSize, 600}, {Theme::detailSize, 500},
    {15, 500},                {Theme::detailSize, 400, true},
    {Theme::iconSize, 400, false, true}, {20, 400, false, true}, {18, 400, false, true},
    {16, 400, false, true},   {12, 400, false, true},   {32, 400, false, true},
    {36, 400, false, true},
};

// Opens the font at index and queues the next, which lets the event loop handle other events in
// between. The chain ends past the last entry, or at once when there is no application object.
void openScaleFont(std::size_t index)
{
    if (index >= std::size(scaleFonts) || !QCoreApplication::instance())
        return;
    const ScaleFont &scale = scaleFonts[index];
    // Both branches throw their result away; what counts is that the font has been used at this
    // size.
    if (scale.icon) {
        (void)Icons::pixmap(Icon::Add, Theme::onSurface(), scale.size, Qt::LeftToRight);
    } else {
        // A QFont only describes a font. Measuring a text with it makes Qt find and load the real
        // one.
        QFont font = Theme::font(scale.size, scale.weight);
        font.setItalic(scale.italic);
        (void)QFontMetrics(font).horizontalAdvance(QStringLiteral("Commande 12:30"));
    }
    // The application object is the timer's context, so a queued step is dropped if the
    // application is destroyed first.
    QTimer::singleShot(0, QCoreApplication::instance(), [index] { openScaleFont(index + 1); });
}

} // namespace

// The first font is opened within this call, the others in later turns of the event loop. Each
// step reads the text scale as it is then, so the scale should be set beforehand; otherwise the
// fonts opened are not the sizes the screens ask for.
void Theme::openFontsStepwise()
{
    openScaleFont(0);
}

double Theme::textScale()
{
    return themeState().scale;
}

// Rounds to the nearest whole pixel, halves upward for positive sizes: 15 at a scale of 1.1 would
// be 16.5 and so 17. At 1.0 the size stays as it is.
int Theme::px(int size)
{
    return int(std::lround(size * textScale()));
}

QFont Theme::scaledFont(const QFont &font, double factor)
{
    // A font set by pixels reports no point size (-1) and one set by points no pixel size:
    // scaling the one it does not hold asks for a size Qt refuses.
    QFont scaled = font;
    // For a font set by points, QFontInfo gives the pixel size of the font Qt matched to it.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // factor applies to the size the font already has, so a font from font() does not get the text
    // scale a second time. Only the lower limit goes through px(). A font of 20 pixels with a
    // factor of 0.8 becomes 16, or the limit if that is larger.
    scaled.setPixelSize(std::max(px(minimumTextSize), int(std::lround(pixels * factor))));
    return scaled;
}

// To be called when the layout direction changes. The style and the palette do not depend on the
// scale and are left alone.
void Theme::followDirection(Qt::LayoutDirection direction)
{
    ThemeState &state = themeState();
    const double scale = direction == Qt::RightToLeft ? rightToLeftTextScale : 1.0;
    // Setting the stylesheet makes Qt style all widgets again, so a call that changes nothing
    // stops here. Both sides come from the same two constants, so comparing doubles exactly works.
    if (scale == state.scale)
        return;
    // Stored before font() and styleSheet() are called, since both read it through px().
    state.scale = scale;
    // Before apply() there is nothing to restyle, and apply() works the scale out anew from the
    // application's direction.
    if (state.applied && qApp) {
        QApplication::setFont(font(bodySize));
        qApp->setStyleSheet(styleSheet());
    }
}

// Stores the role as the textRole property, which the QLabel rules of the stylesheet select by.
// The names here have to match those rules letter for letter; "body" has no rule there. widget
// must not be null.
void Theme::setTextRole(QWidget *widget, TextRole role)
{
    const char *name = "body";
    switch (role) {
    case TextRole::Body:
        break;
    case TextRole::Title:
        name = "title";
        break;
    case TextRole::RowTitle:
        name = "rowTitle";
        break;
    case TextRole::Detail:
        name = "detail";
        break;
    case TextRole::Caption:
        name = "caption";
        break;
    case TextRole::Error:
        name = "error";
        break;
    }
    widget->setProperty("textRole", QString::fromLatin1(name));
    // Qt does not look at property selectors again when a property changes. Taking the style off
    // and putting it back makes the new role show.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The value of kPrimary written out again, with the alpha byte FF in front. A new accent colour
// has to be entered in both places.
QColor Theme::seedColor()
{
    return QColor::fromRgba(0xFF7C4DFFu);
}

QColor Theme::pageBackground()
{
    return QColor::fromRgba(0xFFF6F5FBu);
}

QColor Theme::primary()
{
    return kPrimary;
}

QColor Theme::onPrimary()
{
    return kOnPrimary;
}

QColor Theme::surface()
{
    return kSurface;
}

QColor Theme::onSurface()
{
    return kOnSurface;
}

QColor Theme::onSurfaceVariant()
{
    return kOnSurfaceVariant;
}

QColor Theme::outlineVariant()
{
    return kOutlineVariant;
}

QColor Theme::disabledText()
{
    return kDisabled;
}

QColor Theme::error()
{
    return kError;
}

// Gives the colours to whatever is drawn from the palette and not by a stylesheet rule, so the two
// have to agree.
QPalette Theme::palette()
{
    QPalette p;
    // Both groups get the same colours, so a window does not change its look when it loses the
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, pageBackground());
        p.setColor(group, QPalette::WindowText, kOnSurface);
        p.setColor(group, QPalette::Base, kSurface);
        p.setColor(group, QPalette::AlternateBase, kBackground);
        p.setColor(group, QPalette::Text, kOnSurface);
        p.setColor(group, QPalette::Button, kSurface);
        p.setColor(group, QPalette::ButtonText, kPrimary);
        p.setColor(group, QPalette::BrightText, kOnPrimary);
        p.setColor(group, QPalette::Highlight, kPrimary);
        p.setColor(group, QPalette::HighlightedText, kOnPrimary);
        p.setColor(group, QPalette::Link, kPrimary);
        p.setColor(group, QPalette::LinkVisited, kPrimaryPressed);
        // Tooltips are inverted, light text on a dark ground, as in the stylesheet's QToolTip
        // rule.
        p.setColor(group, QPalette::ToolTipBase, kOnSurface);
        p.setColor(group, QPalette::ToolTipText, kSurface);
        p.setColor(group, QPalette::PlaceholderText, kOnSurfaceVariant);
        // The shades for bevels and frames, from the lightest to the darkest.
        p.setColor(group, QPalette::Light, kSurface);
        p.setColor(group, QPalette::Midlight, kBackground);
        p.setColor(group, QPalette::Mid, kOutlineVariant);
        p.setColor(group, QPalette::Dark, kOutline);
        p.setColor(group, QPalette::Shadow, kOnSurface);
    }
    // The loop above leaves the Disabled group out, so its grounds, texts and highlight are set
    // here.
    p.setColor(QPalette::Disabled, QPalette::Window, pageBackground());
    p.setColor(QPalette::Disabled, QPalette::Base, kBackground);
    p.setColor(QPalette::Disabled, QPalette::Button, kBackground);
    // One grey for these text roles, the same that the stylesheet gives disabled buttons.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::HighlightedText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, kDisabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kOutlineVariant);
    return p;
}

// Builds the text anew on each call, with font sizes at the current text scale, so a change of
// scale shows only after the result is set on the application again. Heights such as
// minimumButtonHeight go in unscaled.
QString Theme::styleSheet()
{
    // A field's border thickens when it is focused or typed into by a keyboard; its padding
    // thins as much, so nothing around it moves.
    // text-align on every button makes the stylesheet draw icon and label as one group; the
    // plain style splits them apart right to left.
    // Buttons carry a "variant" property (filled, outlined, text) set by Buttons. min-height
    // counts the content box, so it is the full height only because the box has no vertical
    // padding; outlined buttons add their border on top of it.
    QString css = uR"(
QPushButton {
    font-size: %BUTTON%px; font-weight: 500; text-align: center;
    min-height: %MIN%px; min-width: %MIN%px; padding: 0px 16px; border-radius: 0px;
    border: 1px solid %OUTLINE%; background: %SURFACE%; color: %PRIMARY%;
}
QPushButton[variant="filled"] { border: none; background: %PRIMARY%; color: %ONPRIMARY%; }
QPushButton[variant="filled"]:pressed { background: %PRIMARYPRESSED%; }
QPushButton[variant="text"] { border: none; background: transparent; color: %PRIMARY%; }
QPushButton[variant="row"] {
    min-height: 56px; padding: 0px 16px; text-align: left; font-weight: 400;
    border: none; border-bottom: 1px solid %OUTLINEVARIANT%; background: %SURFACE%; color: %ONSURFACE%;
}
QPushButton:pressed { background: %CONTAINER%; }
QPushButton:checked { background: %CONTAINER%; color: %ONCONTAINER%; }
QPushButton:disabled, QPushButton[variant="filled"]:disabled {
    background: %BACKGROUND%; color: %DISABLED%; border-color: %OUTLINEVARIANT%;
}
QPushButton[variant="text"]:disabled { background: transparent; }
QToolButton {
    min-height: %MIN%px; min-width: %MIN%px; border: none; border-radius: 0px;
    background: transparent; color: %ONSURFACE%;
}
QToolButton:pressed { background: %CONTAINER%; }
QToolButton[emphasis="true"] { background: %CONTAINER%; }
QToolButton::menu-indicator { image: none; width: 0px; }
QToolButton#snackBarClose {
    min-height: %COMPACT%px; min-width: %COMPACT%px; max-height: %COMPACT%px; max-width: %COMPACT%px;
    padding: 0px; margin: 0px;
}
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit {
    min-height: 40px; padding: 4px 12px; border: 1px solid %OUTLINE%; border-radius: 0px;
    background: %SURFACE%; color: %ONSURFACE%; selection-background-color: %PRIMARY%;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus { border: 2px solid %PRIMARY%; padding: 3px 11px; }
QLineEdit[keyboardTarget="true"], QPlainTextEdit[keyboardTarget="true"] {
    border: 2px solid %PRIMARY%; padding: 3px 11px; background: %TARGET%;
}
QFrame#fieldKeyboard[docked="true"] {
    background: %BACKGROUND%; border: none; border-top: 1px solid %OUTLINEVARIANT%;
}
QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: %MIN%px;
    border: none; background: transparent;
}
QComboBox::down-arrow { image: none; width: 0px; height: 0px; }
QComboBox QAbstractItemView { border: 1px solid %OUTLINEVARIANT%; border-radius: 0px; background: %SURFACE%; }
QComboBox QAbstractItemView::item { padding: 0px 16px; }
QFrame#ticketPreviewDesk { background: %BACKGROUND%; border: none; }
QTextBrowser#ticketPreviewView, QTextBrowser#ticketPreviewView:focus {
    min-height: 0px; padding: 12px; border: 1px solid %OUTLINEVARIANT%; background: %PAPER%;
    color: #000000;
}
QMenu { border: 1px solid %OUTLINEVARIANT%; border-radius: 0px; background: %SURFACE%; }
QMenu::item { min-height: %MIN%px; padding: 0px 24px; }
QMenu::item:selected { background: %CONTAINER%; color: %ONCONTAINER%; }
QMenuBar, QToolBar, QStatusBar, QFrame#appBar {
    border: none; background: %BACKGROUND%;
}
QLabel#appBarTitle, QLabel#overlayTitle, QLabel[textRole="title"] {
    font-size: %TITLE%px; font-weight: 500; color: %ONSURFACE%;
}
QLabel[textRole="rowTitle"] { font-size: %ROWTITLE%px; font-weight: 500; color: %ONSURFACE%; }
QLabel[textRole="detail"] { font-size: %DETAIL%px; color: %ONSURFACEVARIANT%; }
QLabel[textRole="caption"] { font-size: %CAPTION%px; color: %ONSURFACEVARIANT%; }
QLabel[textRole="error"] { font-size: %DETAIL%px; color: %ERROR%; }
QListView, QTreeView, QTableView { border: none; border-radius: 0px; background: %SURFACE%; }
QListView::item, QTreeView::item { min-height: %MIN%px; border-radius: 0px; }
QListView::item:selected, QTreeView::item:selected, QTableView::item:selected {
    background: %CONTAINER%; color: %ONCONTAINER%;
}
QTabBar::tab { min-height: %MIN%px; padding: 0px 16px; border-radius: 0px; }
QTabBar::tab:selected { border-bottom: 2px solid %PRIMARY%; color: %PRIMARY%; }
QCheckBox, QRadioButton { min-height: %MIN%px; }
QCheckBox::indicator, QRadioButton::indicator { width: 24px; height: 24px; }
QScrollBar:vertical { width: 8px; background: transparent; border: none; }
QScrollBar:horizontal { height: 8px; background: transparent; border: none; }
QScrollBar::handle { background: %OUTLINEVARIANT%; border-radius: 0px; min-height: 32px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QFrame[chip="true"] { background: %SURFACE%; border: 1px solid %OUTLINEVARIANT%; }
QFrame[band="true"] { background: %CONTAINER%; border: none; }
QFrame[divider="true"] { background: %OUTLINEVARIANT%; border: none; }
QFrame[card="true"] { background: %SURFACE%; border: 1px solid %OUTLINEVARIANT%; border-radius: 0px; }
QFrame#overlayPanel { background: %SURFACE%; border: none; border-radius: 0px; }
QFrame#snackBar { background: #322F35; border: none; border-radius: 0px; }
QPushButton#snackBarAction { border: none; background: transparent; color: #D0BCFF; }
QToolButton#snackBarClose { color: #F5EFF7; }
QToolTip {
    border: none; border-radius: 0px; background: %ONSURFACE%; color: %SURFACE%; font-size: %DETAIL%px;
}
)"_s;
    // A row for each placeholder. The names include both percent signs, so %PRIMARY% is not found
    // inside %ONPRIMARY% or %PRIMARYPRESSED%, and the order of the rows does not matter.
    const std::pair<QString, QString> values[] = {
        {u"%MIN%"_s, QString::number(minimumButtonHeight)},
        {u"%BUTTON%"_s, QString::number(px(buttonSize))},
        {u"%TITLE%"_s, QString::number(px(titleSize))},
        {u"%ROWTITLE%"_s, QString::number(px(rowTitleSize))},
        {u"%DETAIL%"_s, QString::number(px(detailSize))},
        {u"%CAPTION%"_s, QString::number(px(captionSize))},
        {u"%ONSURFACEVARIANT%"_s, hex(kOnSurfaceVariant)},
        {u"%ERROR%"_s, hex(kError)},
        {u"%PAPER%"_s, hex(paper())},
        {u"%COMPACT%"_s, QString::number(compactIconButtonSize)},
        {u"%PRIMARYPRESSED%"_s, hex(kPrimaryPressed)},
        // The field a keyboard types into: a tint of the accent that body text still reads on.
        {u"%TARGET%"_s, hex(over(kPrimary, 0.08, kSurface))},
        {u"%PRIMARY%"_s, hex(kPrimary)},
        {u"%ONPRIMARY%"_s, hex(kOnPrimary)},
        {u"%CONTAINER%"_s, hex(kPrimaryContainer)},
        {u"%ONCONTAINER%"_s, hex(kOnPrimaryContainer)},
        {u"%SURFACE%"_s, hex(kSurface)},
        {u"%BACKGROUND%"_s, hex(pageBackground())},
        {u"%ONSURFACE%"_s, hex(kOnSurface)},
        {u"%OUTLINEVARIANT%"_s, hex(kOutlineVariant)},
        {u"%OUTLINE%"_s, hex(kOutline)},
        {u"%DISABLED%"_s, hex(kDisabled)},
    };
    // Each pass replaces a name wherever it occurs. The values are plain numbers and colours
    // without percent signs, so no pass touches what an earlier one put in. A placeholder without
    // a row would reach Qt as it stands.
    for (const auto &[key, value] : values)
        css.replace(key, value);
    return css;
}

// May be called again: the style, font, palette and stylesheet are then set anew, but the arrow
// painter stays the one from the first call.
void Theme::apply(QApplication &application)
{
    ThemeState &state = themeState();
    // Comes before font() and styleSheet(), which depend on it. The direction is read only at this
    // moment; a later change has to come through followDirection().
    state.scale = QGuiApplication::layoutDirection() == Qt::RightToLeft ? rightToLeftTextScale : 1.0;
    if (!state.applied) {
        state.applied = true;
        // The application is the painter's parent and deletes it. A second filter would paint each
        // combo box's arrow for nothing.
        application.installEventFilter(new DropDownArrowPainter(&application));
    }
    // The application takes ownership of the style. It is set before the palette, because a change
    // of style may reset the palette.
    QApplication::setStyle(new KitStyle);
    // The icon font is not registered here: the application's start registers it on a pool
    // thread, together with listing the system's fonts, and Icons loads it on demand anyway.
    QApplication::setFont(font(bodySize));
    QApplication::setPalette(palette());
    application.setStyleSheet(styleSheet());
}
