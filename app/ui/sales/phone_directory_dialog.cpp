#include "ui/sales/phone_directory_dialog.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/sales/phone_directory_model.h"
#include "ui/sales/tap_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
enum DirectoryPage { LoadingPage, ErrorPage, EmptyPage, ListPage };

QProgressBar *busyBar(QWidget *parent, int height)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}

Icon callTypeIcon(const QString &type)
{
    if (type == u"missed")
        return Icon::CallMissed;
    if (type == u"outgoing")
        return Icon::CallMade;
    return Icon::CallReceived;
}

QColor typeColor(const QString &type, const QPalette &palette)
{
    if (type == u"missed")
        return QColor(0xB3, 0x26, 0x1E);
    if (type == u"outgoing")
        return QColor(0x1B, 0x5E, 0x20);
    return palette.color(QPalette::Highlight);
}
} // namespace

PhoneDirectoryDialog::PhoneDirectoryDialog(QWidget *anchor, ZantoApi &api, AppStrings strings,
                                           const QString &callerPhone)
    : OverlayDialog(anchor), _model(new PhoneDirectoryModel(api, callerPhone, this)),
      _strings(std::move(strings))
{
    setObjectName(u"phoneDirectoryDialog"_s);
    setPanelMaximumWidth(640);
    setTitle(_strings.recentNumbers());

    auto *header = new QHBoxLayout();
    auto *hint = new QLabel(u"Du plus récent au plus ancien · clients, adresses et commandes"_s, panel());
    hint->setObjectName(u"phoneDirectoryHint"_s);
    hint->setWordWrap(true);
    header->addWidget(hint, 1);
    QPushButton *refresh = Buttons::text(_strings.refreshLabel(), panel(), u"phoneDirectoryRefresh"_s);
    refresh->setToolTip(_strings.refreshLabel());
    refresh->setAccessibleName(_strings.refreshLabel());
    connect(refresh, &QPushButton::clicked, this, [this] { _model->loadInBackground(true); });
    header->addWidget(refresh);
    contentLayout()->addLayout(header);

    _body = new QStackedWidget(panel());
    _body->addWidget(busyBar(_body, 6));

    auto *errorPage = new QWidget(_body);
    auto *errorLayout = new QVBoxLayout(errorPage);
    _errorText = PlainLabel::create(QString(), errorPage, u"phoneDirectoryError"_s);
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addStretch(1);
    errorLayout->addWidget(_errorText);
    QPushButton *retry = Buttons::outlined(_strings.updateRetry(), errorPage, u"phoneDirectoryRetry"_s);
    retry->setAccessibleName(_strings.updateRetry());
    connect(retry, &QPushButton::clicked, this, [this] { _model->loadInBackground(true); });
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    _body->addWidget(errorPage);

    auto *empty = new QLabel(u"Aucun numéro enregistré pour le moment."_s, _body);
    empty->setObjectName(u"phoneDirectoryEmpty"_s);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    _body->addWidget(empty);

    _scroll = new QScrollArea(_body);
    _scroll->setObjectName(u"phoneDirectoryList"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rowsHost = new QWidget(_scroll);
    _rows = new QVBoxLayout(rowsHost);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _rows->addStretch(1);
    rowsHost->setStyleSheet(u"TapRow { border-bottom: 1px solid #D9D6E3; }"_s);
    _scroll->setWidget(rowsHost);
    _body->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        _model->scrolled(value, _scroll->verticalScrollBar()->maximum());
    });
    contentLayout()->addWidget(_body, 1);

    _moreSpinner = busyBar(panel(), 4);
    _moreSpinner->hide();
    contentLayout()->addWidget(_moreSpinner);

    QPushButton *close = addButton(_strings.close(), Buttons::Variant::Text, Rejected, u"phoneDirectoryClose"_s);
    close->setAccessibleName(_strings.close());

    connect(_model, &PhoneDirectoryModel::changed, this, &PhoneDirectoryDialog::rebuild);
    rebuild();
    fitHeight();
}

void PhoneDirectoryDialog::pick(const Json &entry)
{
    _picked = entry;
    accept();
}

void PhoneDirectoryDialog::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    fitHeight();
}

void PhoneDirectoryDialog::fitHeight()
{
    const int screen = parentWidget() ? parentWidget()->height() : 768;
    const int height = std::clamp(screen * 78 / 100, 360, 680);
    // The panel's title, hint and buttons take about 190 pixels; the list gets the rest.
    _body->setFixedHeight(std::max(120, height - 190));
}

void PhoneDirectoryDialog::rebuild()
{
    const PhoneDirectoryModel &model = *_model;
    _moreSpinner->setVisible(model.loadingMore());
    if (model.loading()) {
        _body->setCurrentIndex(LoadingPage);
        return;
    }
    if (model.entries().empty()) {
        if (model.error()) {
            _errorText->setText(*model.error());
            _body->setCurrentIndex(ErrorPage);
        } else {
            _body->setCurrentIndex(EmptyPage);
        }
    } else {
        _body->setCurrentIndex(ListPage);
    }
    // Rows are rebuilt only for entries not shown yet: the list grows as pages arrive.
    const int shown = _rows->count() - 1;
    const int held = static_cast<int>(model.entries().size());
    if (held < shown) {
        while (_rows->count() > 1) {
            QLayoutItem *item = _rows->takeAt(0);
            delete item->widget();
            delete item;
        }
    }
    for (int i = _rows->count() - 1; i < held; ++i)
        _rows->insertWidget(i, makeRow(model.entries()[static_cast<std::size_t>(i)], i));
}

QWidget *PhoneDirectoryDialog::makeRow(const Json &entry, int index)
{
    auto *row = new TapRow(_scroll->widget());
    row->setObjectName(u"phoneEntry_%1"_s.arg(index));
    row->setFrameShape(QFrame::NoFrame);
    const bool caller = _model->isCaller(entry);
    row->setProperty("selected", caller);
    if (caller) {
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::AlternateBase));
        row->setPalette(palette);
    }
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);

    auto *badge = new QLabel(row);
    badge->setObjectName(u"callType"_s);
    badge->setFixedSize(36, 36);
    const QString type = PhoneDirectoryModel::callType(entry);
    badge->setProperty("callType", type);
    const QColor colour = typeColor(type, palette());
    badge->setStyleSheet(u"border-radius: 18px; background: %1;"_s.arg(colour.name()));
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(callTypeIcon(type), Qt::white, 20, layoutDirection(), devicePixelRatioF()));
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString title = PhoneDirectoryModel::title(entry);
    PlainLabel *titleLabel = PlainLabel::create(title, row, u"entryTitle"_s);
    QFont bold = titleLabel->font();
    bold.setWeight(QFont::DemiBold);
    titleLabel->setFont(bold);
    texts->addWidget(titleLabel);
    PlainLabel *subtitle = PlainLabel::create(PhoneDirectoryModel::subtitle(entry, now()), row, u"entrySubtitle"_s);
    texts->addWidget(subtitle);
    if (auto addresses = PhoneDirectoryModel::addressLine(entry))
        texts->addWidget(PlainLabel::create(*addresses, row, u"entryAddresses"_s));
    if (auto orders = PhoneDirectoryModel::ordersLine(entry))
        texts->addWidget(PlainLabel::create(*orders, row, u"entryOrders"_s));
    layout->addLayout(texts, 1);

    QPushButton *choose = Buttons::outlined(_strings.choose(), row, u"entryChoose"_s);
    choose->setAccessibleName(_strings.choose());
    choose->setAccessibleDescription(title);
    layout->addWidget(choose, 0, Qt::AlignVCenter);

    row->setAccessibleName(title);
    connect(row, &TapRow::tapped, this, [this, entry] { pick(entry); });
    connect(choose, &QPushButton::clicked, this, [this, entry] { pick(entry); });
    return row;
}

QCoro::Task<std::optional<Json>> PhoneDirectoryDialog::ask(QWidget *anchor, ZantoApi &api,
                                                          AppStrings strings, QString callerPhone)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new PhoneDirectoryDialog(anchor, api, std::move(strings), callerPhone);
    auto picked = std::make_shared<std::optional<Json>>();
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [dialog, picked](int) { *picked = dialog->picked(); });
    dialog->model().loadInBackground(true);
    const int result = co_await showOverlay(dialog);
    if (result != Accepted)
        co_return std::nullopt;
    co_return *picked;
}
