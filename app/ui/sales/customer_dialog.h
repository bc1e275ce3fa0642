#pragma once

#include "till/customer_selection.h"
#include "ui/sales/customer_form_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class CartState;
class QProgressBar;

// What the sales screen opens the customer dialog with, taken from the cart.
struct CustomerDialogInputs
{
    std::optional<QString> initialPhone;
    std::optional<QString> initialName;
    std::optional<QString> initialAddress;
    // The cart's customer: settles the opening look-up of a number several customers share.
    std::optional<qint64> initialCustomerId;
    bool initialConsent = false;
    bool hasCustomer = false;

    [[nodiscard]] static CustomerDialogInputs fromCart(const CartState &cart);
};

// Attaches a customer to the cart: phone, name, address and consent, with the look-up, the recent
// callers and the phone directory to find the number.
class CustomerDialog final : public CustomerFormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerDialog)

public:
    CustomerDialog(QWidget *anchor, ServiceContainer &services, CustomerDialogInputs inputs);

    [[nodiscard]] const std::optional<CustomerSelection> &selection() const { return _selection; }
    [[nodiscard]] bool consent() const { return _consent; }
    [[nodiscard]] const std::vector<Json> &recentNumbers() const { return _recentNumbers; }
    [[nodiscard]] bool loadingRecent() const { return _loadingRecent; }

    void submit() override;
    // The first page of recent numbers, again.
    QCoro::Task<> loadRecentNumbers();

    // Opens the dialog and resumes with the selection, the removal, or nothing.
    static QCoro::Task<std::optional<CustomerSelection>> ask(QWidget *anchor, ServiceContainer &services,
                                                             CustomerDialogInputs inputs);

protected:
    void profileApplied(const Json &profile) override;
    void directoryClosedWithoutChoice() override;

private:
    void refreshRecent();
    void rebuildRecentList();
    void selectRecentNumber(const Json &entry);

    CustomerDialogInputs _inputs;
    bool _consent = false;
    std::optional<CustomerSelection> _selection;
    std::vector<Json> _recentNumbers;
    bool _loadingRecent = false;
    QWidget *_recentSection = nullptr;
    QProgressBar *_recentProgress = nullptr;
    QWidget *_recentList = nullptr;
};
