/*
 * Builds the customer form on top of CustomerFormDialog, fills it from the cart and ends with a
 * CustomerSelection. Once the event loop runs, it looks up the cart's number and reads the recent
 * numbers; a chosen number goes to takeNumber(), and a profile that is applied fills gaps through
 * profileApplied(). Only two paths set _selection before accepting: the remove button and a
 * submit() that passes the rules. After any other close it stays empty. The recent list is driven
 * by _loadingRecent, _recentNumbers and the phone field, which refreshRecent() turns into
 * visibility.
 */
#include "ui/sales/customer_dialog.h"

#include "core/detached.h"
#include "core/errors.h"
#include "core/zanto_api.h"
#include "providers.h"
#include "till/cart_state.h"
#include "till/customer_lookup.h"
#include "till/customer_profile.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/sales/keyboard_mode_button.h"
#include "ui/sales/tap_row.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCustomerDialog, "zanto.sales.customer")

CustomerDialogInputs CustomerDialogInputs::fromCart(const CartState &cart)
{
    CustomerDialogInputs inputs;
    const DeliveryFields &delivery = cart.delivery;
    const CustomerFields &customer = cart.customer;
    // Phone and name fall back to the delivery fields separately, so the phone may come from the
    // customer and the name from the delivery. Only a missing value falls back: a text that is
    // present but empty is kept. The address has a single source, the delivery.
    inputs.initialPhone = customer.customerPhone ? customer.customerPhone : delivery.deliveryPhone;
    inputs.initialName = customer.customerName ? customer.customerName : delivery.deliveryCustomerName;
    inputs.initialAddress = delivery.deliveryAddress;
    inputs.initialCustomerId = customer.customerId;
    inputs.initialConsent = customer.marketingConsent;
    inputs.hasCustomer = cart.hasCustomer();
    return inputs;
}

// _consent reads _inputs and not the parameter, which has been moved from by then. This relies on
// _inputs being declared before _consent in the class, since members are initialised in order of
// declaration.
CustomerDialog::CustomerDialog(QWidget *anchor, ServiceContainer &services, CustomerDialogInputs inputs)
    : CustomerFormDialog(anchor, services, CustomerDialogRules::debounceMs, &CustomerDialogRules::qualifies),
      _inputs(std::move(inputs)), _consent(_inputs.initialConsent)
{
    setObjectName(u"customerDialog"_s);
    auto *header = new QHBoxLayout();
    auto *title = new QLabel(_strings.customer(), panel());
    title->setObjectName(u"customerDialogTitle"_s);
    Theme::setTextRole(title, Theme::TextRole::Title);
    header->addWidget(title, 1);
    header->addWidget(modeButton());
    contentLayout()->addLayout(header);

    QVBoxLayout *content = makeScrollingContent(560, 72, 360, 620);
    auto *fields = new QHBoxLayout();
    fields->setSpacing(12);
    fields->addWidget(fieldBox(Field::Name, u"Nom du client"_s), 1);
    fields->addWidget(fieldBox(Field::Phone, u"Téléphone"_s, u"06 12 34 56 78"_s), 1);
    content->addLayout(fields);

    _recentSection = new QWidget(panel());
    _recentSection->setObjectName(u"recentNumbersSection"_s);
    auto *recent = new QVBoxLayout(_recentSection);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(6);
    auto *recentHeader = new QHBoxLayout();
    auto *phoneIcon = new QLabel(_recentSection);
    phoneIcon->setPixmap(Icons::pixmap(Icon::Phone, Theme::onSurfaceVariant(), 20, layoutDirection(), devicePixelRatioF()));
    recentHeader->addWidget(phoneIcon);
    auto *recentTitle = new QLabel(_strings.recentNumbers(), _recentSection);
    Theme::setTextRole(recentTitle, Theme::TextRole::RowTitle);
    recentHeader->addWidget(recentTitle, 1);
    QPushButton *all = Buttons::text(_strings.allNumbers(), _recentSection, u"allNumbersButton"_s);
    all->setAccessibleName(_strings.allNumbers());
    connect(all, &QPushButton::clicked, this, [this] { openPhoneDirectory(); });
    recentHeader->addWidget(all);
    recent->addLayout(recentHeader);
    _recentProgress = new QProgressBar(_recentSection);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage.
    _recentProgress->setRange(0, 0);
    _recentProgress->setTextVisible(false);
    _recentProgress->setFixedHeight(4);
    _recentProgress->hide();
    recent->addWidget(_recentProgress);
    _recentList = new QWidget(_recentSection);
    // The layout must be a QVBoxLayout and exist from the start: rebuildRecentList() casts to it
    // and only swaps its contents.
    _recentList->setLayout(new QVBoxLayout());
    _recentList->layout()->setContentsMargins(0, 0, 0, 0);
    _recentList->hide();
    recent->addWidget(_recentList);
    content->addWidget(_recentSection);

    content->addWidget(suggestionsSlot());
    content->addWidget(fieldBox(Field::Address, u"Adresse"_s));
    content->addWidget(addressSuggestionsSlot());
    content->addWidget(summarySlot());
    content->addWidget(errorLabel());
    content->addStretch(1);
    placeKeyboard();

    if (_inputs.hasCustomer) {
        QPushButton *remove = addActionButton(_strings.removeCustomer(), Buttons::Variant::Text, u"removeCustomerButton"_s);
        remove->setAccessibleName(_strings.removeCustomer());
        connect(remove, &QPushButton::clicked, this, [this] {
            // Removal skips the rules in submit(), so it works whatever the fields hold.
            _selection = CustomerSelection::removal();
            accept();
        });
    }
    // Rejected closes the dialog without touching _selection, so the caller sees no choice.
    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"cancelButton"_s)->setAccessibleName(_strings.cancel());
    QPushButton *save = addActionButton(_strings.save(), Buttons::Variant::Filled, u"saveButton"_s);
    save->setAccessibleName(_strings.save());
    connect(save, &QPushButton::clicked, this, &CustomerDialog::submit);

    const QString phone = _inputs.initialPhone.value_or(QString());
    // A phone of spaces only is left out, so the field starts empty and the recent numbers show.
    if (!phone.trimmed().isEmpty())
        field(Field::Phone)->setText(phone);
    field(Field::Name)->setText(_inputs.initialName.value_or(QString()));
    field(Field::Address)->setText(_inputs.initialAddress.value_or(QString()));
    // Connected after the fields are filled, so the first state comes from the explicit
    // refreshRecent() below; from then on each edit of the phone updates the section.
    connect(field(Field::Phone), &QLineEdit::textChanged, this, &CustomerDialog::refreshRecent);
    refresh();
    refreshRecent();

    // After the first frame: the look-up of the cart's number, then the recent numbers.
    QTimer::singleShot(0, this, [this] {
        // Without a number there is nothing to look up. The recent numbers are read in both cases,
        // so they are at hand if the user clears the phone field. With this as the timer's
        // context, the call is dropped if the dialog is destroyed first.
        if (!field(Field::Phone)->text().trimmed().isEmpty())
            lookUpNow(_inputs.initialCustomerId);
        runDetached(loadRecentNumbers());
    });
}

void CustomerDialog::profileApplied(const Json &profile)
{
    // A name already in the field wins over the profile's; only a blank one is filled.
    if (field(Field::Name)->text().trimmed().isEmpty()) {
        if (auto name = CustomerProfile::nonEmptyText(profile, "name"))
            field(Field::Name)->setText(*name);
    }
    const Json &consent = jsonMember(profile, "marketing_consent");
    // A profile without a true or false value here leaves the consent as it was, at first the
    // cart's.
    if (consent.is_boolean())
        _consent = consent.get<bool>();
}

void CustomerDialog::directoryClosedWithoutChoice()
{
    // While this runs the busy bar takes the place of the old list, which comes back if the read
    // fails.
    runDetached(loadRecentNumbers());
}

QCoro::Task<> CustomerDialog::loadRecentNumbers()
{
    // Guards the resume after the co_await, since the dialog may be closed or destroyed while the
    // request is out. Between that point and the check on self, only local variables are used.
    QPointer<CustomerDialog> self(this);
    _loadingRecent = true;
    refreshRecent();
    ZantoApi &api = _services.api();
    // Stays empty when the read fails, which differs from an answer without numbers: a failure
    // keeps the old list, while an empty answer, or one whose "numbers" is not an array, clears
    // it.
    std::optional<std::vector<Json>> numbers;
    try {
        const Json answer = co_await api.recentPhoneNumbers(0);
        std::vector<Json> received;
        const Json &list = jsonMember(answer, "numbers");
        if (list.is_array()) {
            for (const Json &entry : list) {
                // Entries that are not objects are dropped here, so the row builder only meets
                // objects.
                if (entry.is_object())
                    received.push_back(entry);
            }
        }
        numbers = std::move(received);
    } catch (...) {
        // The list stays as it was; the phone field works without it.
        qCInfo(lcCustomerDialog).noquote() << "recent numbers not read:" << currentFailureText();
    }
    // A dialog that is closed but not yet destroyed needs no new rows either.
    if (!self || !self->isOpen())
        co_return;
    if (numbers) {
        self->_recentNumbers = std::move(*numbers);
        self->rebuildRecentList();
    }
    // Cleared after success and failure alike, and only once the rows are rebuilt, so that
    // refreshRecent() reveals the finished list.
    self->_loadingRecent = false;
    self->refreshRecent();
}

void CustomerDialog::refreshRecent()
{
    // The whole section gives way as soon as a number is typed and returns when the field is blank
    // again. Inside it the list and the busy bar are never shown together: during a load only the
    // bar is visible, and with no numbers the list stays hidden.
    const bool blank = field(Field::Phone)->text().trimmed().isEmpty();
    _recentSection->setVisible(blank);
    _recentProgress->setVisible(_loadingRecent);
    const bool showList = !_loadingRecent && !_recentNumbers.empty();
    _recentList->setVisible(showList);
}

void CustomerDialog::rebuildRecentList()
{
    auto *layout = static_cast<QVBoxLayout *>(_recentList->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Hidden at once because deleteLater() only removes the widget on a later turn of the
            // event loop; until then the old rows would show beside the new ones. The layout item
            // does not own its widget and is deleted separately.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (_recentNumbers.empty())
        return;
    auto *scroll = new QScrollArea(_recentList);
    scroll->setObjectName(u"recentNumbersList"_s);
    scroll->setFixedHeight(132);
    // Lets the host widget fill the viewport's width, so long titles are cut with an ellipsis
    // instead of needing the horizontal scroll bar, which is off.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    int index = 0;
    for (const Json &entry : _recentNumbers) {
        auto *row = new TapRow(host);
        row->setObjectName(u"recentNumber_%1"_s.arg(index++));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 2, 8, 2);
        auto *icon = new QLabel(row);
        icon->setPixmap(Icons::pixmap(Icon::History, Theme::onSurfaceVariant(), 20, layoutDirection(), devicePixelRatioF()));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(0);
        const QString title = CustomerDialogRules::recentTitle(entry);
        PlainLabel *titleLabel = PlainLabel::create(title, row, u"recentTitle"_s);
        Theme::setTextRole(titleLabel, Theme::TextRole::RowTitle);
        titleLabel->setElideMode(Qt::ElideRight);
        texts->addWidget(titleLabel);
        PlainLabel *details = PlainLabel::create(CustomerDialogRules::recentDetails(entry), row, u"recentDetails"_s);
        Theme::setTextRole(details, Theme::TextRole::Detail);
        details->setElideMode(Qt::ElideRight);
        texts->addWidget(details);
        line->addLayout(texts, 1);
        QPushButton *choose = Buttons::text(_strings.choose(), row, u"recentChoose"_s);
        choose->setAccessibleName(_strings.choose());
        // All these buttons share one name, so the description tells a screen reader which entry
        // each belongs to.
        choose->setAccessibleDescription(title);
        line->addWidget(choose);
        row->setAccessibleName(title);
        // Both handlers capture their own copy of the entry, because loadRecentNumbers() may
        // replace _recentNumbers while the rows still exist.
        connect(row, &TapRow::tapped, this, [this, entry] { selectRecentNumber(entry); });
        connect(choose, &QPushButton::clicked, this, [this, entry] { selectRecentNumber(entry); });
        rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows sit together at the top and do not spread over
    // the 132 px.
    rows->addStretch(1);
    scroll->setWidget(host);
    layout->addWidget(scroll);
}

void CustomerDialog::selectRecentNumber(const Json &entry)
{
    const QString number = CustomerDialogRules::recentNumber(entry);
    // An entry that yields no number can be tapped, but leaves the form unchanged.
    if (number.isEmpty())
        return;
    takeNumber(number);
}

void CustomerDialog::submit()
{
    // The rules return either a message or a finished selection. A message is shown and the dialog
    // stays open for correction; only a selection is stored and closes it. The looked-up profile
    // and the current consent are passed along with the three texts.
    auto result = CustomerDialogRules::submit(field(Field::Phone)->text(), field(Field::Name)->text(),
                                              field(Field::Address)->text(), _consent, lookup().profile());
    if (auto *message = std::get_if<QString>(&result)) {
        setError(*message);
        return;
    }
    _selection = std::get<CustomerSelection>(result);
    accept();
}

QCoro::Task<std::optional<CustomerSelection>> CustomerDialog::ask(QWidget *anchor, ServiceContainer &services,
                                                                  CustomerDialogInputs inputs)
{
    // Hands on the task from showAndTake() without being a coroutine itself; the inputs are moved
    // through to the dialog's constructor.
    return showAndTake<CustomerDialog>(anchor, services, std::move(inputs));
}
