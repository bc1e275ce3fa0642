#include "session_detail_sheet.h"

#include "ui/kit/plain_label.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QWidget *valueRow(QWidget *parent, const QString &label, const QString &value, const QString &name, int weight,
                  int pointDelta = 0)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *caption = PlainLabel::create(label, row);
    auto *shown = PlainLabel::create(value, row, name);
    QFont font = shown->font();
    font.setWeight(QFont::Weight(weight));
    if (pointDelta)
        font.setPointSize(font.pointSize() + pointDelta);
    shown->setFont(font);
    if (pointDelta) {
        QFont captionFont = caption->font();
        captionFont.setWeight(QFont::Weight(weight));
        captionFont.setPointSize(captionFont.pointSize() + pointDelta);
        caption->setFont(captionFont);
    }
    layout->addWidget(caption, 1);
    layout->addWidget(shown);
    return row;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

SessionDetailSheet::SessionDetailSheet(QWidget *anchor, SessionDetailSheetData data)
    : OverlayDialog(anchor), _data(std::move(data)), _includeProducts(_data.initialIncludeProducts)
{
    setObjectName(u"sessionDetailSheet"_s);
    const AppStrings &texts = _data.strings;
    const Session &session = _data.entry.session;
    const SessionTotals &totals = _data.entry.totals;
    QString heading = _data.reference;
    if (!_data.entry.waiterName.isEmpty())
        heading += u" · "_s + _data.entry.waiterName;
    setTitle(heading);
    QVBoxLayout *layout = contentLayout();

    auto *closeSheet = new QToolButton(panel());
    closeSheet->setObjectName(u"sheetCloseButton"_s);
    closeSheet->setText(u"\u2715"_s);
    closeSheet->setToolTip(texts.close());
    closeSheet->setAccessibleName(texts.close());
    connect(closeSheet, &QToolButton::clicked, this, [this] { done(Dismissed); });
    auto *top = new QHBoxLayout();
    top->addStretch(1);
    top->addWidget(closeSheet);
    layout->addLayout(top);

    layout->addWidget(valueRow(panel(), texts.sessionOpened(), _data.formatDateTime(session.openedAt), u"openedValue"_s, QFont::DemiBold));
    layout->addWidget(valueRow(panel(), texts.sessionClosed(), _data.formatDateTime(session.closedAt), u"closedValue"_s, QFont::DemiBold));
    layout->addWidget(valueRow(panel(), texts.orders(), QString::number(totals.count), u"countValue"_s, QFont::DemiBold));
    layout->addWidget(divider(panel()));
    layout->addWidget(valueRow(panel(), texts.total(), _data.money(totals.totalCents), u"totalValue"_s, QFont::Bold, 2));
    layout->addWidget(valueRow(panel(), texts.paymentCash(), _data.money(totals.cashCents), u"cashValue"_s, QFont::Medium));
    layout->addWidget(valueRow(panel(), texts.paymentCard(), _data.money(totals.cardCents), u"cardValue"_s, QFont::Medium));
    if (totals.onlineCents > 0)
        layout->addWidget(valueRow(panel(), texts.onlinePayments(), _data.money(totals.onlineCents), u"onlineValue"_s, QFont::Medium));
    layout->addWidget(valueRow(panel(), texts.filterUnpaid(), _data.money(totals.unpaidCents), u"unpaidValue"_s, QFont::Medium));

    _switch = new QCheckBox(texts.printSoldProducts(), panel());
    _switch->setObjectName(u"soldProductsSwitch"_s);
    _switch->setAccessibleName(texts.printSoldProducts());
    _switch->setChecked(_includeProducts);
    _switch->setMinimumHeight(40);
    connect(_switch, &QCheckBox::toggled, this, [this](bool on) {
        _includeProducts = on;
        _showProducts();
    });
    layout->addWidget(_switch);

    _products = new QWidget(panel());
    _products->setObjectName(u"soldProducts"_s);
    auto *productsLayout = new QVBoxLayout(_products);
    productsLayout->setContentsMargins(0, 0, 0, 0);
    productsLayout->addWidget(divider(_products));
    auto *title = PlainLabel::create(texts.productsSold(), _products);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    productsLayout->addWidget(title);
    auto *scroll = new QScrollArea(_products);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(itemsMaxHeight);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const Json &item : _data.items) {
        qint64 quantity = 1;
        QString name = u"-"_s;
        qint64 cents = 0;
        if (item.is_object()) {
            if (item.contains("quantity") && item["quantity"].is_number())
                quantity = qint64(item["quantity"].get<double>());
            if (item.contains("name") && item["name"].is_string())
                name = fromStd(item["name"].get<std::string>());
            if (item.contains("total") && item["total"].is_number())
                cents = qint64(std::llround(item["total"].get<double>() * 100.0));
        }
        listLayout->addWidget(valueRow(list, QString::number(quantity) + u"x "_s + name, _data.money(cents),
                                       u"productTotal%1"_s.arg(index++), QFont::Normal));
    }
    scroll->setWidget(list);
    productsLayout->addWidget(scroll);
    layout->addWidget(_products);
    _showProducts();

    if (_data.canPrint) {
        _print = addActionButton(texts.printSession(), Buttons::Variant::Filled, u"sheetPrintButton"_s);
        connect(_print, &QPushButton::clicked, this, [this] {
            if (_data.onPrint)
                _data.onPrint(_includeProducts);
        });
    }
    if (_data.canClose) {
        _close = addActionButton(texts.closeSessionAction(), Buttons::Variant::Outlined, u"sheetCloseSessionButton"_s);
        connect(_close, &QPushButton::clicked, this, [this] {
            // The sheet goes first; the confirmation then shows over the journal.
            const std::function<void()> onClose = _data.onClose;
            done(Accepted);
            if (onClose)
                onClose();
        });
    }
}

void SessionDetailSheet::_showProducts()
{
    _products->setVisible(_includeProducts && _data.items.is_array() && !_data.items.empty());
}
