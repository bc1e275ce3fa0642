/*
 * Shows the catalogue settings: the current menu and two picture switches. _build lays out a
 * waiting page and a list page once, and _render fills the widgets from the cart's state and the
 * screen's own flags, so handlers set a field and render again. _load starts from the event loop,
 * reads the stored switches and turns to the list page. A coroutine here can resume after the
 * screen is gone, so members are used past a co_await only behind a QPointer check.
 */
#include "catalog_screen.h"

#include "till/cart_controller.h"
#include "core/detached.h"
#include "data/local/settings_repository.h"
#include "i18n/app_strings.h"
#include "menu_selector_dialog.h"
#include "providers.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCatalogScreen, "zanto.catalog.screen")

namespace {

const QString kPhotosSubtitle =
    u"Afficher les photos sur les cartes. Le réglage de l’espace client sert de valeur par défaut."_s;

constexpr LogWarning logCatalogScreenFailure(lcCatalogScreen);

// The label lets the mouse through, so a tap on it reaches the widget under it.
QLabel *symbol(Icon icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 24, parent->layoutDirection()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A title over an optional subtitle, taking the room between the symbol and the trailing control.
QVBoxLayout *texts(QWidget *parent, QLabel *&title, QLabel **subtitle, const QString &name)
{
    auto *column = new QVBoxLayout();
    column->setSpacing(2);
    title = PlainLabel::create(QString(), parent, name + u"_title"_s);
    Theme::setTextRole(title, Theme::TextRole::RowTitle);
    title->setWordWrap(true);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    // A null subtitle pointer means a title alone; otherwise the new label is handed back through
    // it.
    if (subtitle) {
        *subtitle = PlainLabel::create(QString(), parent, name + u"_subtitle"_s);
        Theme::setTextRole(*subtitle, Theme::TextRole::Detail);
        (*subtitle)->setWordWrap(true);
        (*subtitle)->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(*subtitle);
    }
    return column;
}

} // namespace

CatalogScreen::CatalogScreen(ServiceContainer &services, QWidget *parent) : Page(parent), _services(services)
{
    setObjectName(u"catalog_screen"_s);
    _build();
    connect(&services.cart(), &CartController::changed, this, &CatalogScreen::_render);
    // Sets the texts at once, with _loaded still false, so the waiting page is what shows first.
    _render();
    // The switches are read after the first frame, as the screen is shown.
    QTimer::singleShot(0, this, [this] { runDetached(_load(), logCatalogScreenFailure); });
}

CatalogScreen::~CatalogScreen() = default;

void CatalogScreen::_build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bar = new AppBar(QString(), this);
    column->addWidget(_bar);

    _stack = new QStackedWidget(this);
    auto *waiting = new QWidget(_stack);
    auto *waitingColumn = new QVBoxLayout(waiting);
    auto *progress = new QProgressBar(waiting);
    progress->setObjectName(u"catalog_progress"_s);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    waitingColumn->addStretch(1);
    waitingColumn->addWidget(progress, 0, Qt::AlignCenter);
    waitingColumn->addStretch(1);
    // Index 0 of the stack; the list page added later is index 1, and _render picks between them
    // by number.
    _stack->addWidget(waiting);

    auto *list = new QWidget(_stack);
    list->setObjectName(u"catalog_list"_s);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(0);

    _menuRow = Buttons::create(QString(), Buttons::Variant::Row, list, u"catalog_menu_row"_s);
    // The row holds a title over a subtitle: taller than a one-line row (Arabic script needs the room).
    _menuRow->setStyleSheet(u"QPushButton#catalog_menu_row { min-height: 84px; }"_s);
    auto *menuLine = new QHBoxLayout(_menuRow);
    menuLine->setContentsMargins(16, 8, 16, 8);
    menuLine->setSpacing(16);
    menuLine->addWidget(symbol(Icon::MenuBook, _menuRow));
    menuLine->addLayout(texts(_menuRow, _menuTitle, &_menuSubtitle, u"catalog_menu"_s), 1);
    _chevron = symbol(Icon::ChevronForward, _menuRow);
    _chevron->setObjectName(u"catalog_menu_chevron"_s);
    menuLine->addWidget(_chevron);
    connect(_menuRow, &QPushButton::clicked, this, [this] { runDetached(_openMenuSelector(), logCatalogScreenFailure); });
    rows->addWidget(_menuRow);

    _photos = new SwitchRow(Icon::Photo, list, u"catalog_photos"_s);
    _without = new SwitchRow(Icon::Image, list, u"catalog_without_image"_s);
    rows->addWidget(_photos);
    rows->addWidget(_without);
    connect(_photos, &SwitchRow::toggledByUser, this,
            [this](bool on) { runDetached(setShowProductImages(on), logCatalogScreenFailure); });
    connect(_without, &SwitchRow::toggledByUser, this,
            [this](bool on) { runDetached(setShowProductsWithoutImage(on), logCatalogScreenFailure); });
    rows->addStretch(1);
    _stack->addWidget(list);
    column->addWidget(_stack, 1);
}

void CatalogScreen::retranslate()
{
    _render();
}

// The menu is shown by its id, so menu 12 reads as 12, and a dash stands for no menu chosen.
QString CatalogScreen::menuText() const
{
    const std::optional<qint64> &menu = _services.cart().state().menuId;
    return menu ? QString::number(*menu) : u"—"_s;
}

// Sets everything from the current state, so it can be repeated freely after _build, before or
// after the switches are loaded.
void CatalogScreen::_render()
{
    const AppStrings strings = _services.strings();
    _bar->setTitle(strings.catalog());
    _bar->setBackText(strings.close());
    _stack->setCurrentIndex(_loaded ? 1 : 0);
    _menuTitle->setText(strings.menu());
    _menuSubtitle->setText(menuText());
    // The chevron points the way forward in either direction.
    _chevron->setPixmap(Icons::pixmap(Icon::ChevronForward, Theme::onSurfaceVariant(), 24,
                                      QGuiApplication::layoutDirection()));
    // The title and subtitle are separate labels and the button has no text of its own, so a
    // screen reader is given both, as in "Menu, 12".
    _menuRow->setAccessibleName(strings.menu() + u", "_s + menuText());
    _photos->setTexts(strings.productPhotos(), kPhotosSubtitle);
    _photos->setChecked(_showProductImages);
    _without->setTexts(strings.productsWithoutImage());
    _without->setChecked(_showProductsWithoutImage);
}

// Both values are read before either field is written, so the list page does not appear with one
// switch loaded and the other not. If a read throws, _loaded stays false.
QCoro::Task<> CatalogScreen::_load()
{
    // Turns null if the screen is deleted during a read; the coroutine then ends without touching
    // a field.
    QPointer<CatalogScreen> self(this);
    SettingsRepository &settings = _services.settings();
    const bool without = co_await settings.showProductsWithoutImage();
    if (!self)
        co_return;
    const bool images = co_await settings.showProductImages();
    if (!self)
        co_return;
    _showProductsWithoutImage = without;
    _showProductImages = images;
    _loaded = true;
    _render();
    Q_EMIT loaded();
}

// The switch moves at once and the value is stored afterwards. A failed store is logged and the
// switch keeps its new position. Nothing of the screen is used after the co_await, so no QPointer
// is needed here.
QCoro::Task<> CatalogScreen::setShowProductImages(bool show)
{
    _showProductImages = show;
    _render();
    try {
        co_await _services.settings().setShowProductImages(show);
    } catch (const std::exception &error) {
        logCatalogScreenFailure(u"Could not store the product photos switch: "_s + QString::fromUtf8(error.what()));
    }
}

// Works as setShowProductImages does, for its own flag and setting.
QCoro::Task<> CatalogScreen::setShowProductsWithoutImage(bool show)
{
    _showProductsWithoutImage = show;
    _render();
    try {
        co_await _services.settings().setShowProductsWithoutImage(show);
    } catch (const std::exception &error) {
        logCatalogScreenFailure(u"Could not store the products without image switch: "_s + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> CatalogScreen::_openMenuSelector()
{
    // Turns away a second tap while the dialog is open, so the screen has one selector at a time.
    if (_choosing)
        co_return;
    _choosing = true;
    QPointer<CatalogScreen> self(this);
    ServiceContainer &services = _services;
    // An empty answer leaves the cart's menu alone. The row's subtitle is not set here: it follows
    // from the cart's changed signal, which runs _render.
    const std::optional<qint64> chosen = co_await MenuSelectorDialog::ask(this, services.database(), services.strings(),
                                                                          services.cart().state().menuId);
    if (!self)
        co_return;
    _choosing = false;
    if (chosen)
        services.cart().selectMenu(*chosen);
}
