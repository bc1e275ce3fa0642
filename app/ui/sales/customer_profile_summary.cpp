/*
 * Builds a read-only summary of one profile, top to bottom: three figures, two groups of
 * favourites and a note. All the work happens in the constructor, so another profile needs a new
 * widget. The figures are shown even when data is absent, while empty favourites and a blank note
 * leave no trace in the layout.
 */
#include "ui/sales/customer_profile_summary.h"

#include "data/sync/server_json.h"
#include "till/customer_profile.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The given name goes on the box, which tells the figures apart; the two labels inside carry the
// same names in every box.
QWidget *stat(const QString &label, const QString &value, const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The label is a fixed French text: as a plain label it lines up on the reading side of the
    // screen with its value, not on the side its own script reads from.
    PlainLabel *caption = PlainLabel::create(label, box, u"statLabel"_s);
    Theme::setTextRole(caption, Theme::TextRole::Detail);
    layout->addWidget(caption);
    PlainLabel *shown = PlainLabel::create(value, box, u"statValue"_s);
    QFont font = shown->font();
    font.setWeight(QFont::DemiBold);
    shown->setFont(font);
    layout->addWidget(shown);
    return box;
}

// With no chips, neither the heading nor the row is added, so no heading stands over nothing.
void addChips(QVBoxLayout *layout, const QString &heading, const QStringList &chips,
              const QString &name, QWidget *parent)
{
    if (chips.isEmpty())
        return;
    auto *title = new QLabel(heading, parent);
    title->setObjectName(name + u"Heading"_s);
    layout->addWidget(title);
    // Chips wrap as a sentence would: one label per chip would need a flow layout for nothing more.
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < chips.size(); ++i) {
        PlainLabel *chip = PlainLabel::create(chips.at(i), row, u"chip"_s);
        chip->setFrameShape(QFrame::StyledPanel);
        chip->setContentsMargins(8, 4, 8, 4);
        // Three chips to a row: the fifth, with index 4, lands in row 1, column 1.
        grid->addWidget(chip, i / 3, i % 3);
    }
    layout->addWidget(row);
}
} // namespace

// The profile is only read during construction and no reference to it is kept.
CustomerProfileSummary::CustomerProfileSummary(const Json &profile, const AppStrings &strings, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"customerProfileSummary"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    // A count that yields no integer is shown as 0.
    const std::optional<qint64> count = ServerJson::lenientInteger(profile, "orders_count");
    auto *stats = new QGridLayout();
    stats->setHorizontalSpacing(24);
    stats->addWidget(stat(u"Commandes"_s, QString::number(count.value_or(0)), u"statOrders"_s, this), 0, 0);
    stats->addWidget(stat(u"Total dépensé"_s, CustomerProfile::money(jsonMember(profile, "orders_total")),
                          u"statTotal"_s, this), 0, 1);
    stats->addWidget(stat(u"Dernière visite"_s, CustomerProfile::shortDate(jsonMember(profile, "last_order_at")),
                          u"statLastVisit"_s, this), 0, 2);
    layout->addLayout(stats);

    addChips(layout, strings.favoriteProducts(), favouriteChips(jsonMember(profile, "favorite_items")),
             u"favoriteItems"_s, this);
    addChips(layout, strings.favoriteOptions(), favouriteChips(jsonMember(profile, "favorite_options")),
             u"favoriteOptions"_s, this);

    const Json &note = jsonMember(profile, "preferences_note");
    if (note.is_string()) {
        const QString text = fromStd(note.get<std::string>());
        // Trimming serves the test alone: a note of blanks is skipped, but any other is shown with
        // its spacing intact.
        if (!text.trimmed().isEmpty()) {
            PlainLabel *shown = PlainLabel::create(text, this, u"preferencesNote"_s);
            shown->setWordWrap(true);
            layout->addWidget(shown);
        }
    }
}

// A value that is not an array gives an empty list, which makes addChips() leave the section out.
// Entries that are not objects are skipped, yet an object without a text name still yields a chip,
// with nothing before the multiplication sign.
QStringList CustomerProfileSummary::favouriteChips(const Json &list)
{
    QStringList chips;
    if (!list.is_array())
        return chips;
    for (const Json &entry : list) {
        if (!entry.is_object())
            continue;
        const Json &name = jsonMember(entry, "name");
        const QString shown = name.is_string() ? fromStd(name.get<std::string>()) : QString();
        chips << shown + u" × "_s + CustomerProfile::quantity(jsonMember(entry, "quantity"));
    }
    return chips;
}
