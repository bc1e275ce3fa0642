/*
 * Builds a push button whose face is a layout of child labels instead of the button's own text and
 * icon. The constructor creates the labels empty; setTexts() fills them, draws the arrow and sets
 * what a screen reader announces, so it must be called before the row shows anything but its icon.
 * Since the content lives in the layout, both size hints are taken from there.
 */
#include "settings_link_row.h"

#include "ui/kit/buttons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsLinkRow::SettingsLinkRow(Icon icon, bool arrow, QWidget *parent, const QString &objectName)
    : QPushButton(parent)
{
    setObjectName(objectName);
    Buttons::setVariant(this, Buttons::Variant::Row);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    auto *iconLabel = new QLabel(this);
    iconLabel->setFixedSize(28, 28);
    iconLabel->setPixmap(iconFor(icon, Theme::primary(), 28).pixmap(28, 28));
    // Lets the mouse through to the button underneath; otherwise a press on this label would not
    // reach the button directly. The other labels do the same.
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = PlainLabel::create({}, this, objectName + u"_title"_s);
    _title->setWordWrap(true);
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::setTextRole(_title, Theme::TextRole::RowTitle);
    _subtitle = PlainLabel::create({}, this, objectName + u"_subtitle"_s);
    _subtitle->setWordWrap(true);
    _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::setTextRole(_subtitle, Theme::TextRole::Detail);
    _subtitle->hide();
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    // Without an arrow _chevron stays null, which setTexts() checks. Its picture is not set here
    // but with the texts.
    if (arrow) {
        _chevron = new QLabel(this);
        _chevron->setObjectName(objectName + u"_arrow"_s);
        _chevron->setFixedSize(24, 24);
        _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(_chevron, 0, Qt::AlignVCenter);
    }
}

void SettingsLinkRow::setTexts(const QString &title, const QString &subtitle)
{
    _title->setText(title);
    _subtitle->setText(subtitle);
    // An empty subtitle is hidden, not just blank, so that it takes no height or spacing and the
    // title sits centred.
    _subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleName(title);
    // Drawn again with the texts (a change of language may turn the direction): the arrow points
    // forward in either.
    if (_chevron)
        _chevron->setPixmap(iconFor(Icon::ChevronForward, Theme::onSurfaceVariant(), 24).pixmap(24, 24));
    setAccessibleDescription(subtitle);
    updateGeometry();
}

// QPushButton would measure its own text and icon, which are unused here. The height is at least
// 64: a layout of 44 gives 64, one of 80 stays 80.
QSize SettingsLinkRow::sizeHint() const
{
    const QSize inner = layout() ? layout()->sizeHint() : QSize();
    return {inner.width(), qMax(inner.height(), 64)};
}

QSize SettingsLinkRow::minimumSizeHint() const
{
    const QSize inner = layout() ? layout()->minimumSize() : QSize();
    return {inner.width(), qMax(inner.height(), 64)};
}
