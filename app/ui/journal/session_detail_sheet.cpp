/*
 * Shows one session's figures in an overlay sheet, with its sold products and the print and close
 * actions. The constructor builds everything once from the data it is given: heading, a scrolling
 * body of value rows, the product switch and list, then the buttons the data allows. The switch
 * drives _includeProducts, which decides both whether the product list is visible and what onPrint
 * receives. Printing and closing are left to the callbacks in the data.
 */
#include "session_detail_sheet.h"

#include "ui/kit/divider.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace {

// The total's line stands out by this much.
constexpr double kTotalScale = 1.125;

// One caption and value line; the caption takes the spare width, so values line up at the far
// edge. The weight applies to the value alone unless the line is scaled: the total's caption grows
// by 1.125 and turns bold with its value, while the other captions keep their font.
QWidget *valueRow(QWidget *parent, const QString &label, const QString &value, const QString &name, int weight,
                  double scale = 1.0)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *caption = PlainLabel::create(label, row);
    // One line each: a sheet taller than the screen gives up the height of the product list,
    // never that of a text.
    caption->setWordWrap(false);
    auto *shown = PlainLabel::create(value, row, name);
    shown->setWordWrap(false);
    QFont font = Theme::scaledFont(shown->font(), scale);
    font.setWeight(QFont::Weight(weight));
    shown->setFont(font);
    if (scale != 1.0) {
        QFont captionFont = Theme::scaledFont(caption->font(), scale);
        captionFont.setWeight(QFont::Weight(weight));
        caption->setFont(captionFont);
    }
    layout->addWidget(caption, 1);
    layout->addWidget(shown);
    return row;
}


} // namespace

// _includeProducts is read from the member _data, since the parameter has been moved from by then.
// This needs _data to be declared before _includeProducts in the class, as members are initialised
// in order of declaration.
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

    QToolButton *closeSheet = iconButton(Icon::Close, texts.close(), panel(), u"sheetCloseButton"_s);
    connect(closeSheet, &QToolButton::clicked, this, [this] { done(Dismissed); });
    auto *top = new QHBoxLayout();
    top->addStretch(1);
    top->addWidget(closeSheet);
    layout->addLayout(top);

    // The figures and the products scroll together under the fixed heading and buttons: in
    // landscape, with the larger Arabic type, the sheet is taller than the screen.
    auto *bodyScroll = new QScrollArea(panel());
    bodyScroll->setObjectName(u"sheetBody"_s);
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(bodyScroll);
    auto *body = new QWidget(bodyScroll);
    layout->addWidget(bodyScroll, 1);
    // From here on layout means the scrolling body's layout, not the sheet's, so the rows below go
    // inside the scroll area. The sheet's spacing is copied to keep the same rhythm.
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(contentLayout()->spacing());

    // The rows are created under panel(), but adding them to the body's layout makes the body
    // their parent, so they scroll with it.
    layout->addWidget(valueRow(panel(), texts.sessionOpened(), _data.formatDateTime(session.openedAt), u"openedValue"_s, QFont::DemiBold));
    layout->addWidget(valueRow(panel(), texts.sessionClosed(), _data.formatDateTime(session.closedAt), u"closedValue"_s, QFont::DemiBold));
    layout->addWidget(valueRow(panel(), texts.orders(), QString::number(totals.count), u"countValue"_s, QFont::DemiBold));
    layout->addWidget(divider(panel()));
    layout->addWidget(valueRow(panel(), texts.total(), _data.money(totals.totalCents), u"totalValue"_s, QFont::Bold, kTotalScale));
    layout->addWidget(valueRow(panel(), texts.paymentCash(), _data.money(totals.cashCents), u"cashValue"_s, QFont::Medium));
    layout->addWidget(valueRow(panel(), texts.paymentCard(), _data.money(totals.cardCents), u"cardValue"_s, QFont::Medium));
    // The online line appears only for an amount above zero; cash, card and unpaid are listed even
    // at zero.
    if (totals.onlineCents > 0)
        layout->addWidget(valueRow(panel(), texts.onlinePayments(), _data.money(totals.onlineCents), u"onlineValue"_s, QFont::Medium));
    layout->addWidget(valueRow(panel(), texts.filterUnpaid(), _data.money(totals.unpaidCents), u"unpaidValue"_s, QFont::Medium));

    auto *switchRow = new SwitchRow(Icon::Summarize, panel(), u"printSoldProducts"_s);
    switchRow->setInset(0, 0);
    switchRow->setTexts(texts.printSoldProducts());
    // The starting state is set before toggled is connected. A signal from it would otherwise
    // reach _showProducts() while _products, created further down, does not exist yet.
    switchRow->setChecked(_includeProducts);
    _switch = switchRow->toggle();
    connect(_switch, &ToggleSwitch::toggled, this, [this](bool on) {
        _includeProducts = on;
        _showProducts();
    });
    layout->addWidget(switchRow);

    _products = new QWidget(panel());
    _products->setObjectName(u"soldProducts"_s);
    auto *productsLayout = new QVBoxLayout(_products);
    productsLayout->setContentsMargins(0, 0, 0, 0);
    productsLayout->addWidget(divider(_products));
    auto *title = PlainLabel::create(texts.productsSold(), _products);
    title->setWordWrap(false);
    // A fixed height keeps the title whole when the space gets tight, leaving the list below to
    // shrink.
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Theme::setTextRole(title, Theme::TextRole::RowTitle);
    productsLayout->addWidget(title);
    auto *scroll = new QScrollArea(_products);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The product list scrolls by itself inside the scrolling body, so a long one cannot push the
    // figures far apart.
    scroll->setMaximumHeight(itemsMaxHeight);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const SoldItem &item : _data.items.items) {
        // An item of quantity 3 named Tea reads "3x Tea". The index makes each value's name
        // distinct, counting from productTotal0 in list order.
        listLayout->addWidget(valueRow(list, QString::number(item.quantity) + u"x "_s + item.name,
                                       _data.money(item.totalCents), u"productTotal%1"_s.arg(index++),
                                       QFont::Normal));
    }
    scroll->setWidget(list);
    productsLayout->addWidget(scroll);
    if (_data.items.linesWarned) {
        auto *warning = PlainLabel::create(texts.orderLinesDamaged(), _products, u"soldProductsLinesDamaged"_s);
        warning->setWordWrap(true);
        productsLayout->addWidget(warning);
    }
    layout->addWidget(_products);
    // Spare height collects here instead of spreading the rows apart, above all while the products
    // are hidden.
    layout->addStretch(1);
    // The body gets its layout and rows before this call, as QScrollArea expects. setWidget() also
    // turns on the body's background filling, so switching it off has to come afterwards.
    bodyScroll->setWidget(body);
    // On the sheet's own surface, not the page background a scroll area paints by default.
    body->setAutoFillBackground(false);
    bodyScroll->viewport()->setAutoFillBackground(false);
    // Brings the products in line with the starting switch state, which was set before the handler
    // was connected.
    _showProducts();

    if (_data.canPrint) {
        _print = addActionButton(texts.printSession(), Buttons::Variant::Filled, u"sheetPrintButton"_s);
        _print->setIcon(iconFor(Icon::Print, Theme::onPrimary()));
        // The switch state is read at the click, so the latest choice counts. This handler does
        // not close the sheet, and an empty callback makes the click do nothing.
        connect(_print, &QPushButton::clicked, this, [this] {
            if (_data.onPrint)
                _data.onPrint(_includeProducts);
        });
    }
    if (_data.canClose) {
        _close = addActionButton(texts.closeSessionAction(), Buttons::Variant::Outlined, u"sheetCloseSessionButton"_s);
        _close->setIcon(iconFor(Icon::LockClock, Theme::primary()));
        connect(_close, &QPushButton::clicked, this, [this] {
            // The sheet goes first; the confirmation then shows over the journal.
            const std::function<void()> onClose = _data.onClose;
            // onClose was copied to a local before this call, so nothing of the sheet is read once
            // done() has run.
            done(Accepted);
            if (onClose)
                onClose();
        });
    }
}

void SessionDetailSheet::_showProducts()
{
    // An empty product list still shows the section when linesWarned is set, so the warning is not
    // lost. With neither, the section stays hidden even with the switch on, yet _includeProducts
    // remains true and is passed to onPrint.
    _products->setVisible(_includeProducts && (!_data.items.items.empty() || _data.items.linesWarned));
}
