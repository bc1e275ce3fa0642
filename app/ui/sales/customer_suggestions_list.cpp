/*
 * Builds one tappable row per record, all in the constructor: titleOf and detailOf pick the texts
 * by kind, and a tap sends the row's record out through selected. The rows are not updated
 * afterwards, so other records need a new widget. What exceeds the height limits set at the end
 * scrolls.
 */
#include "ui/sales/customer_suggestions_list.h"

#include "till/customer_profile.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/row_list.h"
#include "ui/sales/tap_row.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CustomerSuggestionsList::CustomerSuggestionsList(Kind kind, const std::vector<Json> &records, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(kind == Kind::Customers ? u"customerSuggestions"_s : u"addressSuggestions"_s);
    setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    const RowList list = RowList::start(this, QString());
    QWidget *host = list.host;
    QVBoxLayout *rows = list.rows;
    int index = 0;
    for (const Json &record : records) {
        auto *row = new TapRow(host);
        row->setObjectName(u"suggestion_%1"_s.arg(index++));
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(12, 4, 12, 4);
        lines->setSpacing(0);
        const QString title = titleOf(kind, record);
        PlainLabel *titleLabel = PlainLabel::create(title, row, u"suggestionTitle"_s);
        if (kind == Kind::Addresses) {
            titleLabel->setWordWrap(true);
            // With a line spacing of 18 pixels the label stops at 38, and a longer address is cut
            // there.
            titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
        }
        lines->addWidget(titleLabel);
        const QString detail = detailOf(kind, record);
        if (!detail.isEmpty())
            lines->addWidget(PlainLabel::create(detail, row, u"suggestionDetail"_s));
        row->setAccessibleName(title);
        // The lambda keeps its own copy of the record, so the caller's vector may go away while
        // the list is shown.
        connect(row, &TapRow::tapped, this, [this, record] { Q_EMIT selected(record); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    list.scroll->setWidget(host);
    outer->addWidget(list.scroll);
    const int cap = kind == Kind::Customers ? 190 : 170;
    setMaximumHeight(cap);
    // Two records ask for 114 pixels; four customers would need 226 and get the cap of 190. No
    // records still leave room for one row, 58.
    setMinimumHeight(std::min(cap, 56 * std::max<int>(1, static_cast<int>(records.size())) + 2));
}

QString CustomerSuggestionsList::titleOf(Kind kind, const Json &record)
{
    if (kind == Kind::Customers)
        return CustomerProfile::numberOf(record);
    const Json &address = jsonMember(record, "address");
    return address.is_string() ? fromStd(address.get<std::string>()) : QString();
}

QString CustomerSuggestionsList::detailOf(Kind kind, const Json &record)
{
    // An empty result makes the constructor leave out the second line.
    return CustomerProfile::nonEmptyText(record, kind == Kind::Customers ? "name" : "label").value_or(QString());
}
