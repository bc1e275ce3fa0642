#pragma once

#include "till/delivery_selection.h"
#include "ui/sales/customer_form_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class CartState;
class QComboBox;

// What the sales screen opens the delivery dialog with: the configuration's methods and the cart.
struct DeliveryDialogInputs
{
    Json methods = Json::array(); // the configuration's delivery_methods
    std::optional<qint64> initialMethodId;
    std::optional<QString> initialCustomerName;
    std::optional<QString> initialPhone;
    std::optional<QString> initialAddress;
    // The cart's customer: settles the opening look-up of a number several customers share.
    std::optional<qint64> initialCustomerId;

    [[nodiscard]] static DeliveryDialogInputs fromCart(const CartState &cart, Json deliveryMethods);
};

// Turns the cart into a delivery or collection order: a method, the customer's name, phone and
// address, with the customer look-up filling what a known customer brings.
class DeliveryDialog final : public CustomerFormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeliveryDialog)

public:
    DeliveryDialog(QWidget *anchor, ServiceContainer &services, DeliveryDialogInputs inputs);

    [[nodiscard]] const std::optional<DeliverySelection> &selection() const { return _selection; }
    [[nodiscard]] std::optional<qint64> selectedMethodId() const { return _selectedMethodId; }
    [[nodiscard]] bool found() const;

    void submit() override;

    static QCoro::Task<std::optional<DeliverySelection>> ask(QWidget *anchor, ServiceContainer &services,
                                                             DeliveryDialogInputs inputs);

protected:
    void profileApplied(const Json &profile) override;
    void addressChanged() override {}
    [[nodiscard]] bool showFoundMark() const override;
    [[nodiscard]] bool showSearchButton() const override;

private:
    std::vector<Json> _methods;
    std::optional<qint64> _selectedMethodId;
    std::optional<DeliverySelection> _selection;
    QComboBox *_methodBox = nullptr;
};
