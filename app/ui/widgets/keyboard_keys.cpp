#include "keyboard_keys.h"

#include "ui/buttons.h"

#include <QFont>
#include <QPushButton>
#include <QSizePolicy>

#include <algorithm>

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
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    setHeight(key, height);
    key->setMinimumWidth(0);
    key->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont font = key->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Weight(weight));
    key->setFont(font);
    setLabel(key, label);
    return key;
}

void setLabel(QPushButton *key, const QString &label)
{
    // Marked left to right on both sides: in an Arabic window a lone "(" or "[" would otherwise
    // be drawn mirrored and show as the other bracket.
    Buttons::setPlainText(key, u"\u200E"_s + label + u"\u200E"_s);
    key->setAccessibleName(label);
}

QString styleSheet()
{
    return u"QPushButton[keyboardKey=\"true\"] { min-height: 0px; min-width: 0px; padding: 0px; "
           "margin: 0px; }"
           "QPushButton[keyboardKey=\"true\"][active=\"true\"] { background: palette(highlight); "
           "color: palette(highlighted-text); }"_s;
}

} // namespace KeyboardKeys
