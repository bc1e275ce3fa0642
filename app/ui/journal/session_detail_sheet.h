#pragma once

#include "data/local/session_journal_repository.h"

#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <functional>
#include <optional>

class QPushButton;
class QWidget;
class ToggleSwitch;

// What the detail sheet shows of one session, fixed when it opens.
struct SessionDetailSheetData
{
    AppStrings strings = AppStrings::of(QStringLiteral("fr"));
    SessionJournalEntry entry;
    QString reference;
    SoldItems items;
    bool initialIncludeProducts = true;
    bool canPrint = false;
    bool canClose = false;
    std::function<QString(const std::optional<QDateTime> &)> formatDateTime;
    std::function<QString(qint64)> money;
    std::function<void()> onClose;
    std::function<void(bool)> onPrint;
};

// One session's figures and sold products, with its print and close buttons. The sold-products
// switch is the sheet's own until a print stores it.
class SessionDetailSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionDetailSheet)

public:
    static constexpr int itemsMaxHeight = 240;

    SessionDetailSheet(QWidget *anchor, SessionDetailSheetData data);

    [[nodiscard]] bool includeProducts() const { return _includeProducts; }
    [[nodiscard]] ToggleSwitch *productsSwitch() const { return _switch; }
    [[nodiscard]] QWidget *productsList() const { return _products; }
    [[nodiscard]] QPushButton *printButton() const { return _print; }
    [[nodiscard]] QPushButton *closeSessionButton() const { return _close; }

private:
    void _showProducts();

    SessionDetailSheetData _data;
    bool _includeProducts = true;
    ToggleSwitch *_switch = nullptr;
    QWidget *_products = nullptr;
    QPushButton *_print = nullptr;
    QPushButton *_close = nullptr;
};
