#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"

#include <QFrame>

// What the till knows of a found customer: orders, money spent, last visit, favourite products and
// options, and the preferences note. Every text from the server is shown literally.
class CustomerProfileSummary final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerProfileSummary)

public:
    CustomerProfileSummary(const Json &profile, const AppStrings &strings, QWidget *parent = nullptr);

    // "name × quantity" for each favourite that is an object, in order.
    [[nodiscard]] static QStringList favouriteChips(const Json &list);
};
