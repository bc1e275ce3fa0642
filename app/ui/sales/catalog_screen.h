#pragma once

#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

class AppBar;
class QLabel;
class QPushButton;
class QStackedWidget;
class ServiceContainer;
class SwitchRow;

// The catalogue display settings: the menu the sales screen offers and its two photo switches.
// The switches are read once as the screen opens; afterwards it shows its own copies, each
// stored as it is toggled. The menu row follows the cart.
class CatalogScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogScreen)

public:
    explicit CatalogScreen(ServiceContainer &services, QWidget *parent = nullptr);
    ~CatalogScreen() override;

    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool showProductImages() const { return _showProductImages; }
    [[nodiscard]] bool showProductsWithoutImage() const { return _showProductsWithoutImage; }
    // The menu row's subtitle: the cart's menu id, or "—".
    [[nodiscard]] QString menuText() const;

    // Shown at once, then stored; a failed write is only logged.
    QCoro::Task<> setShowProductImages(bool show);
    QCoro::Task<> setShowProductsWithoutImage(bool show);
    // The menu selector; a chosen menu becomes the cart's (its category cleared).
    QCoro::Task<> _openMenuSelector();

    void retranslate() override;

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> _load();
    void _build();
    void _render();

    ServiceContainer &_services;
    bool _loaded = false;
    bool _showProductsWithoutImage = true;
    bool _showProductImages = true;
    bool _choosing = false;

    AppBar *_bar = nullptr;
    QStackedWidget *_stack = nullptr;
    QPushButton *_menuRow = nullptr;
    QLabel *_menuTitle = nullptr;
    QLabel *_menuSubtitle = nullptr;
    QLabel *_chevron = nullptr;
    SwitchRow *_photos = nullptr;
    SwitchRow *_without = nullptr;
};
