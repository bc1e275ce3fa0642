/*
 * Gives the whole application one light look from a small set of colour constants. The constants
 * feed both the palette, which Qt uses for what the style paints itself, and the style sheet,
 * which sets sizes, borders and button variants. apply installs the style, the palette and the
 * sheet in that order, so a colour changed in one constant reaches both.
 */
#include "theme.h"

#include <QApplication>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace {
// Colour roles derived from the seed 0x7C4DFF for a light scheme.
const QColor kPrimary(0x7C, 0x4D, 0xFF);
const QColor kPrimaryPressed(0x5E, 0x35, 0xD1);
const QColor kOnPrimary(0xFF, 0xFF, 0xFF);
const QColor kPrimaryContainer(0xE9, 0xDD, 0xFF);
const QColor kOnPrimaryContainer(0x22, 0x00, 0x5D);
const QColor kSurface(0xFF, 0xFF, 0xFF);
const QColor kBackground(0xF6, 0xF5, 0xFB);
const QColor kOnSurface(0x1C, 0x1B, 0x1F);
const QColor kOnSurfaceVariant(0x49, 0x45, 0x4F);
const QColor kOutline(0x79, 0x74, 0x7E);
const QColor kOutlineVariant(0xCA, 0xC4, 0xD0);
const QColor kDisabled(0x9E, 0x9A, 0xA5);

// Returns the #rrggbb form that style sheets accept, dropping any alpha; kPrimary becomes #7c4dff.
QString hex(const QColor &color)
{
    return color.name(QColor::HexRgb);
}
} // namespace

// The value is in AARRGGBB order, so the leading FF means opaque. It is the same colour as
// kPrimary but a separate literal, so the two must be changed together.
QColor Theme::seedColor()
{
    return QColor::fromRgba(0xFF7C4DFFu);
}

// Repeats kBackground as its own literal. The palette uses both, this one for windows and the
// constant for alternate rows, so a change to one alone would make them differ.
QColor Theme::pageBackground()
{
    return QColor::fromRgba(0xFFF6F5FBu);
}

QPalette Theme::palette()
{
    QPalette p;
    // Active and Inactive get the same colours, so nothing changes its look when the window loses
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
        // Tooltips are inverted, with the dark text colour as background and the light surface
        // colour as text.
        p.setColor(group, QPalette::ToolTipBase, kOnSurface);
        p.setColor(group, QPalette::ToolTipText, kSurface);
        p.setColor(group, QPalette::PlaceholderText, kOnSurfaceVariant);
        p.setColor(group, QPalette::Light, kSurface);
        p.setColor(group, QPalette::Midlight, kBackground);
        p.setColor(group, QPalette::Mid, kOutlineVariant);
        p.setColor(group, QPalette::Dark, kOutline);
        p.setColor(group, QPalette::Shadow, kOnSurface);
    }
    // Only the roles listed from here on are set for disabled widgets; the others keep what a
    // default-constructed QPalette holds. Input fields and buttons take the page's background
    // colour, so they no longer stand out as white surfaces.
    p.setColor(QPalette::Disabled, QPalette::Window, pageBackground());
    p.setColor(QPalette::Disabled, QPalette::Base, kBackground);
    p.setColor(QPalette::Disabled, QPalette::Button, kBackground);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::HighlightedText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, kDisabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kOutlineVariant);
    return p;
}

QString Theme::styleSheet()
{
    // Buttons carry a "variant" property (filled, outlined, text) set by Buttons. min-height
    // counts the content box, so it is the full height only because the box has no vertical
    // padding; outlined buttons add their border on top of it.
    QString css = uR"(
QPushButton {
    min-height: %MIN%px; min-width: %MIN%px; padding: 0px 16px; border-radius: 0px;
    border: 1px solid %OUTLINE%; background: %SURFACE%; color: %PRIMARY%;
}
QPushButton[variant="filled"] { border: none; background: %PRIMARY%; color: %ONPRIMARY%; }
QPushButton[variant="filled"]:pressed { background: %PRIMARYPRESSED%; }
QPushButton[variant="text"] { border: none; background: transparent; color: %PRIMARY%; }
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
QToolButton#snackBarClose {
    min-height: %COMPACT%px; min-width: %COMPACT%px; max-height: %COMPACT%px; max-width: %COMPACT%px;
    padding: 0px; margin: 0px;
}
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit {
    min-height: 40px; padding: 4px 12px; border: 1px solid %OUTLINE%; border-radius: 0px;
    background: %SURFACE%; color: %ONSURFACE%; selection-background-color: %PRIMARY%;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus { border: 2px solid %PRIMARY%; }
QComboBox QAbstractItemView { border-radius: 0px; background: %SURFACE%; }
QMenu { border: 1px solid %OUTLINEVARIANT%; border-radius: 0px; background: %SURFACE%; }
QMenu::item { min-height: %MIN%px; padding: 0px 24px; }
QMenu::item:selected { background: %CONTAINER%; color: %ONCONTAINER%; }
QMenuBar, QToolBar, QStatusBar, QFrame#appBar {
    border: none; background: %BACKGROUND%;
}
QLabel#appBarTitle { font-size: 20px; color: %ONSURFACE%; }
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
QFrame[card="true"] { background: %SURFACE%; border: 1px solid %OUTLINEVARIANT%; border-radius: 0px; }
QFrame#overlayPanel { background: %SURFACE%; border: none; border-radius: 0px; }
QLabel#overlayTitle { font-size: 20px; color: %ONSURFACE%; }
QFrame#snackBar { background: #322F35; border: none; border-radius: 0px; }
QLabel#snackBarMessage { color: #F5EFF7; }
QPushButton#snackBarAction { border: none; background: transparent; color: #D0BCFF; }
QToolButton#snackBarClose { color: #F5EFF7; }
QToolTip { border: none; border-radius: 0px; background: %ONSURFACE%; color: %SURFACE%; }
)"_s;
    // The order of the pairs does not matter, because the closing percent sign is part of each
    // key: %PRIMARY% does not match inside %PRIMARYPRESSED% or %ONPRIMARY%. The values contain no
    // percent sign, so a replacement cannot create a new key. A name used in the sheet but missing
    // here would stay in the text and spoil its rule.
    const std::pair<QString, QString> values[] = {
        {u"%MIN%"_s, QString::number(minimumButtonHeight)},
        {u"%COMPACT%"_s, QString::number(compactIconButtonSize)},
        {u"%PRIMARYPRESSED%"_s, hex(kPrimaryPressed)},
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
    for (const auto &[key, value] : values)
        css.replace(key, value);
    return css;
}

void Theme::apply(QApplication &application)
{
    // create returns null when the style is not available, and the current style then stays.
    // setStyle takes ownership of the object, so it is not deleted here.
    if (auto *fusion = QStyleFactory::create(u"Fusion"_s))
        QApplication::setStyle(fusion);
    // Set after the style, because switching styles can put the application palette back to its
    // defaults.
    QApplication::setPalette(palette());
    application.setStyleSheet(styleSheet());
}
