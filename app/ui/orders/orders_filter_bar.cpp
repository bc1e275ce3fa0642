/*
 * Lays out the search row, the status chips and the hint, and turns what the member does into
 * signals. The filter state itself lives in the view given to present: a press changes nothing
 * there, and the controls follow it once present is called with the changed view. The wording
 * starts empty, so present also has to run before the first showing. The count badge lies outside
 * the layouts and is placed by hand, after a present and when its button changes size or
 * direction.
 */
#include "orders_filter_bar.h"

#include "i18n/app_strings.h"
#include "orders_view_state.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/widgets/field_keyboard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadgeHeight = 20;
// Between the badge and the button's edges.
constexpr int kBadgeInset = 2;

// Checkable, so a press flips the chip at once by itself. The chips belong to no exclusive group:
// present decides which one stays checked.
QPushButton *choiceChip(QWidget *parent, const QString &name)
{
    QPushButton *button = Buttons::outlined(QString(), parent, name);
    button->setCheckable(true);
    return button;
}

} // namespace

OrdersFilterBar::OrdersFilterBar(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 8, 12, 0);
    searchRow->setSpacing(8);
    searchRow->addWidget(new IconView(Icon::Search, Theme::onSurfaceVariant(), Theme::iconSize, this));
    _search = new QLineEdit(this);
    _search->setObjectName(u"orders_search"_s);
    _search->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_search);
    // Beside the field, not inside it: an icon inside a field is too small a target for a finger.
    _searchClear = iconButton(Icon::Clear, QString(), this, u"orders_search_clear"_s);
    _searchClear->setVisible(false);
    connect(_searchClear, &QToolButton::clicked, _search, &QLineEdit::clear);
    // Runs for typing, for the clear button and for a text written by present, so searchEdited
    // also goes out when the view's search replaces what the field held.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchClear->setVisible(!text.isEmpty());
        Q_EMIT searchEdited(text);
    });
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_searchClear);
    _sortButton = iconButton(Icon::ArrowDownward, QString(), this, u"orders_sort"_s);
    connect(_sortButton, &QToolButton::clicked, this, &OrdersFilterBar::sortToggled);
    searchRow->addWidget(_sortButton);
    _filtersButton = iconButton(Icon::FilterList, QString(), this, u"orders_filters"_s);
    connect(_filtersButton, &QToolButton::clicked, this, &OrdersFilterBar::filtersRequested);
    searchRow->addWidget(_filtersButton);
    // The count sits on the button's corner, over its icon, as a notification count does: a tap on
    // it is a tap on the button.
    _filtersBadge = PlainLabel::create(QString(), _filtersButton, u"orders_filters_badge"_s);
    _filtersBadge->setWordWrap(false);
    _filtersBadge->setAlignment(Qt::AlignCenter);
    _filtersBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _filtersBadge->setFont(Theme::font(Theme::captionSize, QFont::Bold));
    // The two colours fill %1 and %2 in one call, so the radius lands on %3: half the height, 20 /
    // 2 = 10, which rounds the ends fully.
    _filtersBadge->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: %3px; padding: 0px; }"_s.arg(
        Theme::toneBackground(Theme::Tone::Error).name(), Theme::toneText(Theme::Tone::Error).name())
                                     .arg(kBadgeHeight / 2));
    _filtersBadge->hide();
    // The layout sizes the button later, so its events are watched to put the badge back in the
    // corner. Installed once the badge exists, because the filter's handler uses it.
    _filtersButton->installEventFilter(this);
    column->addLayout(searchRow);

    auto *chipRow = new QHBoxLayout();
    chipRow->setContentsMargins(12, 8, 12, 0);
    chipRow->setSpacing(8);
    _chipAll = choiceChip(this, u"orders_chip_all"_s);
    _chipUnpaid = choiceChip(this, u"orders_chip_unpaid"_s);
    _chipPaid = choiceChip(this, u"orders_chip_paid"_s);
    // The words sent by the three chips are the ones present compares with the view's status.
    // Changed here alone, a word would leave its chip unchecked after it was chosen.
    connect(_chipAll, &QPushButton::clicked, this, [this] { Q_EMIT statusChosen(u"all"_s); });
    connect(_chipUnpaid, &QPushButton::clicked, this, [this] { Q_EMIT statusChosen(u"unpaid"_s); });
    connect(_chipPaid, &QPushButton::clicked, this, [this] { Q_EMIT statusChosen(u"paid"_s); });
    chipRow->addWidget(_chipAll);
    chipRow->addWidget(_chipUnpaid);
    chipRow->addWidget(_chipPaid);
    chipRow->addStretch(1);
    _clearButton = Buttons::text(QString(), this, u"orders_clear_filters"_s);
    _clearButton->setIcon(iconFor(Icon::Clear, Theme::primary()));
    connect(_clearButton, &QPushButton::clicked, this, &OrdersFilterBar::clearRequested);
    chipRow->addWidget(_clearButton);
    column->addLayout(chipRow);

    _hint = new QFrame(this);
    _hint->setObjectName(u"orders_own_hint"_s);
    auto *hintRow = new QHBoxLayout(_hint);
    hintRow->setContentsMargins(12, 4, 12, 0);
    hintRow->addWidget(new IconView(Icon::Person, Theme::onSurfaceVariant(), 20, _hint), 0, Qt::AlignTop);
    _hintText = PlainLabel::create(QString(), _hint, u"orders_own_hint_text"_s);
    _hintText->setWordWrap(true);
    Theme::setTextRole(_hintText, Theme::TextRole::Detail);
    hintRow->addWidget(_hintText, 1);
    column->addWidget(_hint);
}

void OrdersFilterBar::present(const OrdersViewState &view, const AppStrings &strings, bool busy,
                              bool showsOwnOrdersHint)
{
    _search->setPlaceholderText(strings.searchOrders());
    _search->setAccessibleName(strings.searchOrders());
    // Written only when different: setText moves the cursor to the end and drops the undo history,
    // which would disturb someone typing in the middle of a word.
    if (_search->text() != view.search())
        _search->setText(view.search());
    _sortButton->setIcon(
        iconFor(view.newestFirst() ? Icon::ArrowDownward : Icon::ArrowUpward, Theme::onSurfaceVariant()));
    setIconButtonText(_sortButton, view.newestFirst() ? u"Date : plus récent d’abord"_s
                                                      : u"Date : plus ancien d’abord"_s);
    setIconButtonText(_filtersButton, strings.filters());
    _filtersButton->setEnabled(!busy);
    const int active = view.activeFilterCount();
    _filtersBadge->setText(QString::number(active));
    _filtersBadge->setVisible(active > 0);
    // The badge is only drawn over the button, so assistive tools get the count as the button's
    // description; with no active filter it is empty rather than 0.
    _filtersButton->setAccessibleDescription(active > 0 ? QString::number(active) : QString());
    // After the text, because the badge's width is measured from it.
    _placeBadge();

    const std::pair<QPushButton *, std::pair<QString, QString>> chips[] = {
        {_chipAll, {u"all"_s, strings.all()}},
        {_chipUnpaid, {u"unpaid"_s, strings.filterUnpaid()}},
        {_chipPaid, {u"paid"_s, strings.filterPaid()}},
    };
    for (const auto &[button, value] : chips) {
        Buttons::setPlainText(button, value.second);
        button->setAccessibleName(value.second);
        // setChecked raises toggled, not clicked, so this sends no statusChosen back. A status
        // outside the three words leaves all the chips unchecked.
        button->setChecked(view.status() == value.first);
    }
    _clearButton->setVisible(active > 0);
    Buttons::setPlainText(_clearButton, strings.filterClear());
    _clearButton->setAccessibleName(strings.filterClear());
    setIconButtonText(_searchClear, strings.filterClear());
    _hint->setVisible(showsOwnOrdersHint);
    _hintText->setText(strings.myOrdersHint());
}

// Returns the base class's answer, so the button still handles the event itself. Its new size is
// already in place when the resize event arrives.
bool OrdersFilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _filtersButton
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        _placeBadge();
    return QWidget::eventFilter(watched, event);
}

void OrdersFilterBar::_placeBadge()
{
    // A circle for one digit, a pill for more, in the button's top trailing corner.
    const int width = std::max(kBadgeHeight, _filtersBadge->fontMetrics().horizontalAdvance(_filtersBadge->text()) + 10);
    // A digit 8 wide gives max(20, 8 + 10) = 20, a circle. On a button 48 wide, x is then 48 - 20
    // - 2 = 26; visualRect mirrors the rectangle in a right-to-left layout, where x becomes 2.
    const QRect corner(_filtersButton->width() - width - kBadgeInset, kBadgeInset, width, kBadgeHeight);
    _filtersBadge->setGeometry(QStyle::visualRect(_filtersButton->layoutDirection(), _filtersButton->rect(), corner));
    _filtersBadge->raise();
}
