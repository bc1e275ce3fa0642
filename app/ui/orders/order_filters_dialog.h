#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "order_filters.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

// The filters of the orders list: search, status, mode (with the configured delivery methods),
// payment, period and waiter, in a column panelWidth wide where the window has room. Its keys
// show from the start, so nothing moves when the search is tapped. Apply hands back the choices;
// clear resets them and stays open.
class OrderFiltersDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderFiltersDialog)

public:
    static constexpr int panelWidth = 480;

    // staff: the staff rows in name order; deliveryMethods: the configuration's list.
    OrderFiltersDialog(QWidget *anchor, AppStrings strings, std::vector<StaffData> staff,
                       Json deliveryMethods, OrderFilters current);

    // The choices as they stand, the search trimmed.
    [[nodiscard]] OrderFilters filters() const;
    void clearChoices();

    [[nodiscard]] QLineEdit *searchField() const { return _search; }
    [[nodiscard]] QComboBox *statusBox() const { return _status; }
    [[nodiscard]] QComboBox *modeBox() const { return _mode; }
    [[nodiscard]] QComboBox *paymentBox() const { return _payment; }
    [[nodiscard]] QComboBox *periodBox() const { return _period; }
    [[nodiscard]] QComboBox *waiterBox() const { return _waiter; }

private:
    QComboBox *_addChoice(const QString &label, const QString &name);

    AppStrings _strings;
    QVBoxLayout *_fields = nullptr;
    QLineEdit *_search = nullptr;
    QComboBox *_status = nullptr;
    QComboBox *_mode = nullptr;
    QComboBox *_payment = nullptr;
    QComboBox *_period = nullptr;
    QComboBox *_waiter = nullptr;
};

// Opens the dialog and answers its choices, or none when it was cancelled or dismissed.
QCoro::Task<std::optional<OrderFilters>> showOrderFiltersDialog(QWidget *anchor, AppStrings strings,
                                                                std::vector<StaffData> staff,
                                                                Json deliveryMethods, OrderFilters current);
