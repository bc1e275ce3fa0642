/*
 * Shows the categories as list rows that carry their id and picture address as item data, so that
 * taps, highlighting and picture updates all read from the rows. A mouse click and an assistive
 * press both pass through tapEntry(), which only emits categoryChosen(); the highlight moves when
 * setSelectedCategory() is called. Pictures come from the shared CatalogueImages, whose updated()
 * signal makes the rail ask again for each category's picture. That object is held by reference
 * and must outlive the rail.
 */
#include "ui/sales/category_rail.h"

#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/theme.h"
#include "ui/sales/catalogue_images.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCategoryRole = Qt::UserRole + 1;
constexpr int kUrlRole = Qt::UserRole + 2;

QPixmap loadingPicture()
{
    // Drawn at twice the size with a pixel ratio of 2, so the painter works in a 36 by 36 box and
    // the 16 px arc starts at (36 - 16) / 2 = 10. Qt counts angles in sixteenths of a degree: from
    // twelve o'clock, 270 degrees anticlockwise, which leaves the top right quarter open.
    QPixmap picture(CategoryRail::thumbSize * 2, CategoryRail::thumbSize * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::primary(), 2));
    const int offset = (CategoryRail::thumbSize - 16) / 2;
    painter.drawArc(QRect(offset, offset, 16, 16), 90 * 16, 270 * 16);
    return picture;
}

} // namespace

CategoryRail::CategoryRail(CatalogueImages &images, QWidget *parent) : QListWidget(parent), _images(images)
{
    TapAccessibility::install();
    setObjectName(u"sales_category_rail"_s);
    setIconSize(QSize(thumbSize, thumbSize));
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setUniformItemSizes(false);
    // Qt's own selection is off; the highlight is painted by setSelectedCategory() through the
    // row's brushes.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    KineticScroll::enable(this);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { tapEntry(row(item)); });
    connect(&images, &CatalogueImages::updated, this, &CategoryRail::_refreshPictures);
}

QIcon CategoryRail::_thumb(const std::optional<QString> &url) const
{
    QPixmap pixmap;
    // Asks for 72 px, twice the icon size, to stay sharp on dense screens. The call may also start
    // the decode or download, in which case updated() brings the rail back here.
    switch (_images.picture(url, thumbSize * 2, &pixmap)) {
    case CatalogueImages::State::Ready:
        return QIcon(pixmap);
    case CatalogueImages::State::Loading:
        return QIcon(loadingPicture());
    case CatalogueImages::State::None:
    case CatalogueImages::State::Failed:
        break;
    }
    return iconFor(Icon::Category, Theme::onSurfaceVariant(), thumbSize);
}

void CategoryRail::setCategories(const std::vector<Category> &categories, const QString &allLabel)
{
    clear();
    const QFont bold = Theme::font(Theme::detailSize, 700);
    const auto add = [this, &bold](std::optional<qint64> id, const QString &label, const std::optional<QString> &url) {
        auto *entry = new QListWidgetItem(_thumb(url), label, this);
        entry->setFont(bold);
        // An invalid QVariant stands for "all", which keeps it apart from any real id, 0 included.
        entry->setData(kCategoryRole, id ? QVariant(*id) : QVariant());
        entry->setData(kUrlRole, url ? QVariant(*url) : QVariant());
        entry->setData(Qt::AccessibleTextRole, label);
        entry->setToolTip(label);
        // Room for two lines of text plus 12 px, but never less than the touch target plus 8: a
        // line spacing of 20 gives 2 * 20 + 12 = 52.
        const int lines = QFontMetrics(bold).lineSpacing() * 2 + 12;
        entry->setSizeHint(QSize(0, qMax(Theme::minimumTouchTarget + 8, lines)));
    };
    add(std::nullopt, allLabel, std::nullopt);
    for (const Category &category : categories)
        add(category.id, category.name, category.imageUrl);
    // The new rows have no colours yet, so the remembered choice is painted again. If its category
    // is no longer listed, no row is highlighted, yet _selected keeps the id.
    setSelectedCategory(_selected);
}

void CategoryRail::setSelectedCategory(std::optional<qint64> categoryId)
{
    _selected = categoryId;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *entry = item(i);
        // Two empty optionals compare equal, so no category highlights the "all" row.
        const bool on = categoryAt(i) == categoryId;
        entry->setBackground(on ? Theme::toneBackground(Theme::Tone::Primary) : QBrush());
        entry->setForeground(on ? Theme::toneText(Theme::Tone::Primary) : Theme::onSurface());
    }
}

std::optional<qint64> CategoryRail::categoryAt(int row) const
{
    const QListWidgetItem *entry = item(row);
    // A row out of range gives the same answer as "all", so callers that must tell them apart
    // check the range first, as tapEntry() does.
    if (!entry)
        return std::nullopt;
    const QVariant id = entry->data(kCategoryRole);
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

QString CategoryRail::tapEntryName(int entry) const
{
    const QListWidgetItem *shown = item(entry);
    return shown ? shown->text() : QString();
}

QRect CategoryRail::tapEntryRect(int entry) const
{
    const QListWidgetItem *shown = item(entry);
    if (!shown)
        return {};
    // Only the visible part counts, moved from viewport to rail coordinates. An entry scrolled out
    // of view gives an empty rectangle.
    const QRect rect = visualItemRect(shown).intersected(viewport()->rect());
    return rect.isEmpty() ? QRect() : rect.translated(viewport()->pos());
}

void CategoryRail::tapEntry(int entry)
{
    if (entry >= 0 && entry < count())
        Q_EMIT categoryChosen(categoryAt(entry));
}

void CategoryRail::_refreshPictures()
{
    // Starts at 1 because row 0, "all", has no address and its icon never changes.
    for (int i = 1; i < count(); ++i) {
        QListWidgetItem *entry = item(i);
        const QVariant url = entry->data(kUrlRole);
        entry->setIcon(_thumb(url.isValid() ? std::optional<QString>(url.toString()) : std::nullopt));
    }
}
