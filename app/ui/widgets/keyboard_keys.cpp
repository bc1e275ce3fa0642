#include "keyboard_keys.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"

#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The keyboard's own style lifts the theme's touch minimum for keys, which would also lift the
// height a key was given; the size hint carries that height instead.
class KeyButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    [[nodiscard]] QSize sizeHint() const override
    {
        const int height = property("keyHeight").toInt();
        return {std::max(QPushButton::sizeHint().width(), height), height};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {0, property("keyHeight").toInt()};
    }
};

// The glyph standing for an editing key's label, if it is one.
std::optional<Icon> glyphFor(const QString &label)
{
    if (label == QString::fromUtf16(KeyboardKeys::backspace))
        return Icon::Backspace;
    if (label == QString::fromUtf16(KeyboardKeys::shift))
        return Icon::Shift;
    if (label == QString::fromUtf16(KeyboardKeys::enter))
        return Icon::Enter;
    if (label == QString::fromUtf16(KeyboardKeys::spaceSymbol))
        return Icon::SpaceBar;
    return std::nullopt;
}

// Icons are 18 points: 24 px on the till's 96 dpi screen.
constexpr int kKeyIconPx = 24;

void showGlyph(QPushButton *key, Icon icon)
{
    const bool active = key->property("active").toBool();
    const QColor color = key->palette().color(active ? QPalette::HighlightedText : QPalette::ButtonText);
    // Drawn left to right like the key layout itself, which is not mirrored in Arabic.
    key->setIcon(QIcon(Icons::pixmap(icon, color, kKeyIconPx, Qt::LeftToRight, key->devicePixelRatioF())));
    key->setIconSize(QSize(kKeyIconPx, kKeyIconPx));
}

} // namespace

namespace KeyboardKeys {

void setHeight(QPushButton *key, int height)
{
    key->setProperty("keyHeight", height);
    key->setFixedHeight(height);
    key->updateGeometry();
}

QString objectNameFor(const QString &id)
{
    if (id == u" "_s)
        return u"key_space"_s;
    bool plain = !id.isEmpty();
    for (const QChar c : id)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
    if (plain)
        return u"key_"_s + id;
    QString hex;
    for (const char32_t c : id.toUcs4())
        hex += QString::number(c, 16);
    return u"key_u"_s + hex;
}

QPushButton *create(const QString &label, const QString &id, int height, int pointSize, int weight,
                    QWidget *parent)
{
    auto *key = new KeyButton(parent);
    key->setObjectName(objectNameFor(id));
    key->setProperty("keyboardKey", true);
    // Each keyboard prescribes its keys' height (38 px rows included): not a touch-size fault.
    key->setProperty("compactTarget", true);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    setHeight(key, height);
    key->setMinimumWidth(0);
    key->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    key->setProperty("labelWeight", weight >= QFont::DemiBold ? u"semibold"_s : u"medium"_s);
    setLabelSize(key, pointSize);
    QFont font = key->font();
    font.setWeight(QFont::Weight(weight));
    key->setFont(font);
    setLabel(key, label);
    return key;
}

void setLabelSize(QPushButton *key, int pointSize)
{
    // The theme's button style sets a font size of its own; the keyboard's style picks the key's
    // size by this property, so both ways of reading the font agree.
    key->setProperty("labelPt", pointSize);
    QFont font = key->font();
    font.setPointSize(pointSize);
    key->setFont(font);
    if (key->style()) {
        key->style()->unpolish(key);
        key->style()->polish(key);
    }
}

void setLabel(QPushButton *key, const QString &label)
{
    key->setProperty("keyLabel", label);
    if (const std::optional<Icon> icon = glyphFor(label)) {
        Buttons::setPlainText(key, QString());
        showGlyph(key, *icon);
    } else {
        key->setIcon(QIcon());
        // Marked left to right on both sides: in an Arabic window a lone "(" or "[" would
        // otherwise be drawn mirrored and show as the other bracket.
        Buttons::setPlainText(key, u"\u200E"_s + label + u"\u200E"_s);
    }
    key->setAccessibleName(label);
}

void setActive(QPushButton *key, bool active)
{
    const QVariant previous = key->property("active");
    if (previous.isValid() && previous.toBool() == active)
        return;
    key->setProperty("active", active);
    // A key not polished yet (every key a keyboard has just made) takes the rule for its state
    // when it is first shown.
    if (key->testAttribute(Qt::WA_WState_Polished) && key->style()) {
        key->style()->unpolish(key);
        key->style()->polish(key);
    }
    // A key without the property was labelled as an inactive one.
    if (previous.toBool() == active)
        return;
    if (const std::optional<Icon> icon = glyphFor(key->property("keyLabel").toString()))
        showGlyph(key, *icon);
}

QString styleSheet()
{
    QString css = u"QPushButton[keyboardKey=\"true\"] { min-height: 0px; min-width: 0px; padding: 0px; "
                  "margin: 0px; }"
                  "QPushButton[keyboardKey=\"true\"][active=\"true\"] { background: palette(highlight); "
                  "color: palette(highlighted-text); }"
                  "QPushButton[labelWeight=\"medium\"] { font-weight: 500; }"
                  "QPushButton[labelWeight=\"semibold\"] { font-weight: 600; }"_s;
    for (const int points : {15, 17, 18, 20, 22})
        css += u"QPushButton[keyboardKey=\"true\"][labelPt=\"%1\"] { font-size: %1pt; }"_s.arg(points);
    return css;
}

} // namespace KeyboardKeys
