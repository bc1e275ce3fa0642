#include "ui/sales/cart_line_tile.h"

#include "ui/icons.h"
#include "ui/plain_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CartLineTile::CartLineTile(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"cart_line_tile"_s);
    auto *column = new QVBoxLayout(this);
    _column = column;
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    _name = PlainLabel::create(QString(), this, u"cart_line_name"_s);
    _name->setFont(Theme::font(Theme::bodySize, 700));
    _name->setElideMode(Qt::ElideRight);
    column->addWidget(_name);
    auto *row = new QHBoxLayout();
    row->setSpacing(4);
    _unitPrice = PlainLabel::create(QString(), this, u"cart_line_price"_s);
    _unitPrice->setElideMode(Qt::ElideRight);
    row->addWidget(_unitPrice, 1);
    _minus = iconButton(Icon::Remove, u"−"_s, this, u"cart_line_minus"_s);
    connect(_minus, &QToolButton::clicked, this, &CartLineTile::minusClicked);
    row->addWidget(_minus);
    _quantity = PlainLabel::create(QString(), this, u"cart_line_quantity"_s);
    _quantity->setFont(Theme::font(Theme::bodySize, 700));
    _quantity->setMinimumWidth(28);
    _quantity->setLogicalAlignment(Qt::AlignCenter);
    row->addWidget(_quantity);
    _plus = iconButton(Icon::Add, u"+"_s, this, u"cart_line_plus"_s);
    connect(_plus, &QToolButton::clicked, this, &CartLineTile::plusClicked);
    row->addWidget(_plus);
    column->addLayout(row);
}

void CartLineTile::setLine(const CartLineModel &line, const QString &unitPrice)
{
    const bool first = _first;
    _first = false;
    if (!first && line == _line && unitPrice == _price)
        return;
    if (first || line.name != _line.name) {
        _name->setText(line.name);
        setIconButtonText(_minus, u"− "_s + line.name);
        setIconButtonText(_plus, u"+ "_s + line.name);
    }
    if (first || line.optionLabels != _line.optionLabels) {
        if (!_options && !line.optionLabels.isEmpty()) {
            _options = PlainLabel::create(QString(), this, u"cart_line_options"_s);
            _options->setWordWrap(true);
            _options->setFont(Theme::font(Theme::detailSize));
            _options->setMaximumHeight(QFontMetrics(_options->font()).lineSpacing() * 2 + 2);
            _column->insertWidget(1, _options);
        }
        if (_options) {
            _options->setText(line.optionLabels.join(u" - "_s));
            _options->setVisible(!line.optionLabels.isEmpty());
        }
    }
    const QString comment = line.comment ? line.comment->trimmed() : QString();
    if (first || line.comment != _line.comment) {
        if (!_comment && !comment.isEmpty()) {
            _comment = PlainLabel::create(QString(), this, u"cart_line_comment"_s);
            _comment->setWordWrap(true);
            QFont italic = Theme::font(Theme::detailSize);
            italic.setItalic(true);
            _comment->setFont(italic);
            _comment->setMaximumHeight(QFontMetrics(italic).lineSpacing() * 3 + 2);
            _column->insertWidget(_options ? 2 : 1, _comment);
        }
        if (_comment) {
            _comment->setText(comment);
            _comment->setVisible(!comment.isEmpty());
        }
    }
    if (first || unitPrice != _price)
        _unitPrice->setText(unitPrice);
    if (first || line.quantity != _line.quantity)
        _quantity->setText(QString::number(line.quantity));
    _line = line;
    _price = unitPrice;
}

QString CartLineTile::nameText() const
{
    return _name->text();
}

QString CartLineTile::optionsText() const
{
    return _options && _options->isVisibleTo(this) ? _options->text() : QString();
}

QString CartLineTile::commentText() const
{
    return _comment && _comment->isVisibleTo(this) ? _comment->text() : QString();
}

void CartLineTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // The divider under each line, drawn rather than one more widget per line.
    QPainter painter(this);
    painter.setPen(Theme::outlineVariant());
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

QString CartLineTile::quantityText() const
{
    return _quantity->text();
}
