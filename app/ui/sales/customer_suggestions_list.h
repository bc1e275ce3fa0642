#pragma once

#include "core/json.h"

#include <QFrame>

#include <functional>
#include <vector>

// A bordered, scrolling list of records with a title and an optional second line per row; a tap
// hands the row's record back. Used for customer suggestions and for a customer's addresses.
class CustomerSuggestionsList final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerSuggestionsList)

public:
    enum class Kind { Customers, Addresses };

    CustomerSuggestionsList(Kind kind, const std::vector<Json> &records, QWidget *parent = nullptr);

    // The texts of a row: customers show the number then the name, addresses the address (two
    // lines at most) then the label.
    [[nodiscard]] static QString titleOf(Kind kind, const Json &record);
    [[nodiscard]] static QString detailOf(Kind kind, const Json &record);

Q_SIGNALS:
    void selected(const Json &record);
};
