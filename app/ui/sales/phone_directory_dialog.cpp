/*
 * Shows recent phone numbers in an overlay and hands back the entry chosen. The body holds four
 * pages, and refresh() alone picks among them, run by each change signal of the paging model. That
 * model's entries become rows, which the list view draws in tiles that this dialog creates, binds
 * and unbinds as the view's delegate. Scrolling, or a list too short to scroll, asks the model for
 * more, and the answer comes back through the same signal. ask() builds the dialog, starts the
 * first load and waits for the pick.
 */
#include "ui/sales/phone_directory_dialog.h"

#include "core/clock.h"
#include "providers.h"
#include "ui/kit/buttons.h"
#include "ui/kit/plain_label.h"
#include "ui/sales/phone_directory_model.h"
#include "ui/sales/phone_directory_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// These values double as page indexes in _body, so the constructor must add the pages in this same
// order.
enum DirectoryPage { LoadingPage, ErrorPage, EmptyPage, ListPage };

QProgressBar *busyBar(QWidget *parent, int height)
{
    auto *bar = new QProgressBar(parent);
    // A range of 0 to 0 puts QProgressBar in its busy state, since the time left is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}
} // namespace

// The model is a child of the dialog and ends with it. The API and the clock are held by
// reference, so the services must outlive both.
PhoneDirectoryDialog::PhoneDirectoryDialog(QWidget *anchor, ServiceContainer &services, const QString &callerPhone)
    : OverlayDialog(anchor), _model(new PhoneDirectoryModel(services.api(), callerPhone, this)),
      _clock(services.clock()), _strings(services.strings())
{
    setObjectName(u"phoneDirectoryDialog"_s);
    setPanelMaximumWidth(640);
    setTitle(_strings.recentNumbers());

    auto *header = new QHBoxLayout();
    auto *hint = new QLabel(u"Du plus récent au plus ancien · clients, adresses et commandes"_s, panel());
    hint->setObjectName(u"phoneDirectoryHint"_s);
    hint->setWordWrap(true);
    header->addWidget(hint, 1);
    QPushButton *reload = Buttons::text(_strings.refreshLabel(), panel(), u"phoneDirectoryRefresh"_s);
    reload->setToolTip(_strings.refreshLabel());
    reload->setAccessibleName(_strings.refreshLabel());
    // Passing true drops the entries held and starts again from offset 0; the click does nothing
    // while a further page is on its way.
    connect(reload, &QPushButton::clicked, this, [this] { _model->loadInBackground(true); });
    header->addWidget(reload);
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

    _list = new WidgetListView(_body);
    _list->setObjectName(u"phoneDirectoryList"_s);
    _list->setFrameShape(QFrame::StyledPanel);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _list->setListMargins(QMargins());
    _list->setRowSpacing(0);
    _list->widget()->setStyleSheet(u"PhoneDirectoryTile { border-bottom: 1px solid #D9D6E3; }"_s);
    _list->setModel(&_rows, PhoneDirectoryListModel::KeyRole, PhoneDirectoryListModel::KindRole);
    _list->setDelegate(this);
    _body->addWidget(_list);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With a maximum of 1000 and the model's margin of 160 pixels, a value of 840 or more
        // counts as near the end.
        _model->scrolled(value, _list->verticalScrollBar()->maximum());
    });
    // Rows that do not fill the list leave nothing to scroll, and its end is in view already:
    // without this the entries after the first page could never be reached. A pass placed before
    // the view read the rows tells nothing yet.
    connect(_list, &WidgetListView::placed, this, [this] {
        // Zero of zero passes the model's margin test, as 0 >= 0 - 160. The model still refuses
        // when there is no further page or one is loading.
        if (_body->currentWidget() == _list && _list->builtWidgets().size() == _rows.rowCount()
            && _list->widget()->height() <= _list->viewport()->height())
            _model->scrolled(0, 0);
    });
    contentLayout()->addWidget(_body, 1);

    _moreSpinner = busyBar(panel(), 4);
    _moreSpinner->hide();
    contentLayout()->addWidget(_moreSpinner);

    QPushButton *close = addButton(_strings.close(), Buttons::Variant::Text, Rejected, u"phoneDirectoryClose"_s);
    close->setAccessibleName(_strings.close());

    // A new model starts out as loading, so the refresh() below shows the busy page before any
    // request is made.
    connect(_model, &PhoneDirectoryModel::changed, this, &PhoneDirectoryDialog::refresh);
    refresh();
    fitHeight();
}

// _rows is destroyed before QWidget deletes its children, so a list left to its parent would
// outlive the rows it points to.
PhoneDirectoryDialog::~PhoneDirectoryDialog()
{
    // The rows' widgets go before the model and the delegate they were made by.
    delete _list;
}

void PhoneDirectoryDialog::pick(const Json &entry)
{
    // Stored before accept(), so that picked() already holds the entry when the waiting caller
    // reads it.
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
    // A parent 768 pixels high gives 599 and a body of 409; one of 400 gives 312, raised to 360,
    // and a body of 170.
    const int height = std::clamp(screen * 78 / 100, 360, 680);
    // The panel's title, hint and buttons take about 190 pixels; the list gets the rest.
    _body->setFixedHeight(std::max(120, height - 190));
}

void PhoneDirectoryDialog::refresh()
{
    const PhoneDirectoryModel &model = *_model;
    _moreSpinner->setVisible(model.loadingMore());
    // The rows follow the model whichever page is shown, so a reload empties the list behind the
    // busy page.
    _rows.update({model.entries(), model.callerNumber(), _clock.nowLocal()});

    DirectoryPage page = ListPage;
    // Loading is tested first because a reload clears the entries and would otherwise look like an
    // empty directory. The error page needs an empty list: when a further page fails, the entries
    // already received stay on screen.
    if (model.loading()) {
        page = LoadingPage;
    } else if (model.entries().empty()) {
        page = model.error() ? ErrorPage : EmptyPage;
        if (model.error())
            _errorText->setText(*model.error());
    }
    if (_body->currentIndex() != page)
        _body->setCurrentIndex(page);
    // The rows are in place when this returns: a tap or an assistive tool acts on what it sees.
    if (page == ListPage)
        _list->updateNow();
}

// The list model gives 0 as the kind of each row, so the kind is ignored. The signal is connected
// here and not in bind(), so binding a tile again adds no second connection.
QWidget *PhoneDirectoryDialog::create(int, QWidget *parent)
{
    auto *tile = new PhoneDirectoryTile(_strings.choose(), parent);
    connect(tile, &PhoneDirectoryTile::chosen, this, &PhoneDirectoryDialog::pick);
    return tile;
}

void PhoneDirectoryDialog::bind(QWidget *widget, const QModelIndex &index)
{
    // The cast relies on the view passing back only widgets that create() made.
    static_cast<PhoneDirectoryTile *>(widget)->bind(_rows.row(index.row()));
}

void PhoneDirectoryDialog::unbind(QWidget *widget)
{
    static_cast<PhoneDirectoryTile *>(widget)->unbind();
}

QCoro::Task<std::optional<Json>> PhoneDirectoryDialog::ask(QWidget *anchor, ServiceContainer &services,
                                                          QString callerPhone)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new PhoneDirectoryDialog(anchor, services, callerPhone);
    // The load is detached: the dialog is awaited while the page travels, and fills in when
    // changed() is emitted.
    dialog->model().loadInBackground(true);
    const auto picked = co_await acceptedAnswer(dialog, [](PhoneDirectoryDialog &shown) { return shown.picked(); });
    // The answer wraps the optional that picked() returns; value_or folds "not accepted" and
    // "nothing picked" into one nullopt.
    co_return picked.value_or(std::nullopt);
}
