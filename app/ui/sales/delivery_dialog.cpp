/*
 * Collects the method, name, phone and address of a delivery order. fromCart gathers the opening
 * values, the constructor lays out the fields and slots that the base form supplies, and
 * DeliveryDialogRules picks the usable methods and judges the input. A customer profile fills
 * blank fields through profileApplied. _selection is set only by a submit that succeeds, which
 * then accepts the dialog.
 */
#include "ui/sales/delivery_dialog.h"

#include "core/phone.h"
#include "providers.h"
#include "till/cart_state.h"
#include "till/customer_lookup.h"
#include "till/customer_profile.h"
#include "ui/kit/buttons.h"
#include "ui/kit/theme.h"
#include "ui/sales/keyboard_mode_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Delivery values win over the cart's customer one field at a time: a cart with a delivery name
// but no delivery phone opens with that name and the customer's phone. The address has no such
// fallback here; profileApplied may fill it from the profile.
DeliveryDialogInputs DeliveryDialogInputs::fromCart(const CartState &cart, Json deliveryMethods)
{
    DeliveryDialogInputs inputs;
    inputs.methods = std::move(deliveryMethods);
    const DeliveryFields &delivery = cart.delivery;
    const CustomerFields &customer = cart.customer;
    inputs.initialMethodId = delivery.deliveryMethodId;
    inputs.initialCustomerName = delivery.deliveryCustomerName ? delivery.deliveryCustomerName : customer.customerName;
    inputs.initialPhone = delivery.deliveryPhone ? delivery.deliveryPhone : customer.customerPhone;
    inputs.initialAddress = delivery.deliveryAddress;
    inputs.initialCustomerId = customer.customerId;
    return inputs;
}

// The phone test handed to the base form normalises the number first, so completeness is judged on
// the normalised form and not on the text as typed. _methods must stay declared before
// _selectedMethodId, because members are initialised in declaration order and the opening method
// is picked from the finished list.
DeliveryDialog::DeliveryDialog(QWidget *anchor, ServiceContainer &services, DeliveryDialogInputs inputs)
    : CustomerFormDialog(anchor, services, DeliveryDialogRules::debounceMs,
                         [](const QString &phone) { return isCompletePhone(normalizePhone(phone)); }),
      _methods(DeliveryDialogRules::methodsFrom(inputs.methods)),
      _selectedMethodId(DeliveryDialogRules::initialMethod(_methods, inputs.initialMethodId))
{
    setObjectName(u"deliveryDialog"_s);
    // The box has the same size with or without methods.
    QVBoxLayout *content = makeScrollingContent(480, 72, 360, 620, Sizing::Box);
    // Without a method there is nothing to save, so the dialog ends here with a message and a
    // cancel button. _methodBox stays null in this case, and the opening look-up is not started.
    if (_methods.empty()) {
        auto *none = new QLabel(_strings.noDeliveryMethods(), panel());
        none->setObjectName(u"noDeliveryMethods"_s);
        none->setWordWrap(true);
        content->addWidget(none);
        content->addStretch(1);
        addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"cancelButton"_s)->setAccessibleName(_strings.cancel());
        return;
    }

    // The mode button sits at the right edge in both directions.
    auto *header = new QHBoxLayout();
    header->addWidget(modeButton(), 1, Qt::AlignRight | Qt::AlignAbsolute);
    contentLayout()->insertLayout(0, header);

    auto *methodCaption = new QLabel(_strings.deliveryMethod(), panel());
    Theme::setTextRole(methodCaption, Theme::TextRole::Detail);
    content->addWidget(methodCaption);
    _methodBox = new QComboBox(panel());
    _methodBox->setObjectName(u"deliveryMethodBox"_s);
    _methodBox->setAccessibleName(_strings.deliveryMethod());
    _methodBox->setMinimumHeight(Theme::minimumTouchTarget);
    const QString language = _strings.languageCode();
    for (const Json &method : _methods) {
        // The id is read without a test, so methodsFrom has to keep only methods that have one.
        const qint64 id = *DeliveryDialogRules::methodId(method);
        _methodBox->addItem(DeliveryDialogRules::methodName(method, language), QVariant::fromValue(id));
        if (_selectedMethodId == id)
            _methodBox->setCurrentIndex(_methodBox->count() - 1);
    }
    // Connected only after the box is filled, since adding the first item to an empty box makes it
    // current. With methods 5 and 8 and 8 chosen, an earlier connection would set
    // _selectedMethodId to 5 on the first addItem, and 8 would no longer match.
    connect(_methodBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            _selectedMethodId = _methodBox->itemData(index).toLongLong();
        refresh();
    });
    methodCaption->setBuddy(_methodBox);
    content->addWidget(_methodBox);

    auto *fields = new QHBoxLayout();
    fields->setSpacing(12);
    fields->addWidget(fieldBox(Field::Name, _strings.customerName()), 1);
    fields->addWidget(fieldBox(Field::Phone, _strings.customerPhone()), 1);
    content->addLayout(fields);
    content->addWidget(suggestionsSlot());
    content->addWidget(fieldBox(Field::Address, _strings.deliveryAddress()));
    content->addWidget(addressSuggestionsSlot());
    content->addWidget(summarySlot());
    content->addWidget(errorLabel());
    content->addStretch(1);
    placeKeyboard();

    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"cancelButton"_s)->setAccessibleName(_strings.cancel());
    QPushButton *save = addActionButton(_strings.saveDelivery(), Buttons::Variant::Filled, u"saveDeliveryButton"_s);
    save->setAccessibleName(_strings.saveDelivery());
    // Saving goes through submit and not straight to an accepted result, so the dialog can stay
    // open when something is missing.
    connect(save, &QPushButton::clicked, this, &DeliveryDialog::submit);

    field(Field::Name)->setText(inputs.initialCustomerName.value_or(QString()));
    field(Field::Phone)->setText(inputs.initialPhone.value_or(QString()));
    field(Field::Address)->setText(inputs.initialAddress.value_or(QString()));
    refresh();
    // The look-up waits for the event loop, so it runs after construction has ended, and it is
    // dropped if the dialog is destroyed first. The id is copied into the lambda because inputs no
    // longer exists by then. A phone of spaces alone starts nothing.
    if (!inputs.initialPhone.value_or(QString()).trimmed().isEmpty())
        QTimer::singleShot(0, this, [this, chosen = inputs.initialCustomerId] { lookUpNow(chosen); });
}

bool DeliveryDialog::found() const
{
    return lookup().profile().has_value();
}

// During a search both this and showSearchButton answer false; once it ends, exactly one of them
// is true, depending on whether there is a profile.
bool DeliveryDialog::showFoundMark() const
{
    return !lookup().searching() && lookup().profile().has_value();
}

bool DeliveryDialog::showSearchButton() const
{
    return !lookup().searching() && !lookup().profile().has_value();
}

// Only blank fields are filled, so what was typed or came from the cart is kept; a field holding
// just spaces counts as blank. The keyboard is closed even when nothing was filled.
void DeliveryDialog::profileApplied(const Json &profile)
{
    if (field(Field::Name)->text().trimmed().isEmpty()) {
        if (auto name = CustomerProfile::nonEmptyText(profile, "name"))
            field(Field::Name)->setText(*name);
    }
    if (field(Field::Address)->text().trimmed().isEmpty()) {
        if (auto address = CustomerProfile::defaultAddress(profile))
            field(Field::Address)->setText(*address);
    }
    closeKeyboardNow();
}

void DeliveryDialog::submit()
{
    auto result = DeliveryDialogRules::submit(_methods, _selectedMethodId, _strings.languageCode(),
                                              field(Field::Name)->text(), field(Field::Phone)->text(),
                                              field(Field::Address)->text(), lookup().profile(),
                                              _strings.deliveryMissing());
    // The result holds either an error text or a selection. An error leaves the dialog open with
    // the entries untouched.
    if (auto *message = std::get_if<QString>(&result)) {
        setError(*message);
        refresh();
        return;
    }
    // Stored before accept, so that the selection is in place when the dialog reports its
    // acceptance.
    _selection = std::get<DeliverySelection>(result);
    accept();
}

QCoro::Task<std::optional<DeliverySelection>> DeliveryDialog::ask(QWidget *anchor, ServiceContainer &services,
                                                                  DeliveryDialogInputs inputs)
{
    return showAndTake<DeliveryDialog>(anchor, services, std::move(inputs));
}
