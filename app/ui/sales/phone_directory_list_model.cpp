/*
 * Turns raw phone directory entries into keyed rows with their texts ready, then passes them to
 * the base model. Each update builds the rows afresh from the entries, the caller's number and the
 * current time, with the paging model's static functions supplying the texts. data() exposes the
 * key, the kind and the title; the dialog takes the whole row through row() when it binds a tile.
 */
#include "ui/sales/phone_directory_list_model.h"

#include "till/customer_profile.h"
#include "ui/sales/phone_directory_model.h"

#include <QHash>

using namespace Qt::StringLiterals;

PhoneDirectoryListModel::PhoneDirectoryListModel(QObject *parent) : KeyedListModel(parent) {}

PhoneDirectoryListModel::~PhoneDirectoryListModel() = default;

std::vector<PhoneDirectoryRow> PhoneDirectoryListModel::rowsFor(const PhoneDirectoryListInputs &in)
{
    std::vector<PhoneDirectoryRow> rows;
    rows.reserve(in.entries.size());
    // Pages are asked by offset while calls keep coming, so a number can come back on a later page.
    QHash<QString, int> seen;
    int index = 0;
    for (const Json &entry : in.entries) {
        const QString number = CustomerProfile::numberOf(entry, "number", "number_raw");
        QString key = number.isEmpty() ? u"entry:"_s + QString::number(index) : u"number:"_s + number;
        // The increment yields the count before this entry: the first "number:12" keeps its key,
        // the second becomes "number:12#2" and the third "number:12#3". Without the suffix two
        // rows would share a key.
        if (const int earlier = seen[key]++; earlier > 0)
            key += u'#' + QString::number(earlier + 1);

        PhoneDirectoryRow row;
        row.key = std::move(key);
        row.index = index++;
        row.entry = entry;
        row.title = PhoneDirectoryModel::title(entry);
        row.subtitle = PhoneDirectoryModel::subtitle(entry, in.now);
        row.addresses = PhoneDirectoryModel::addressLine(entry);
        row.orders = PhoneDirectoryModel::ordersLine(entry);
        row.callType = PhoneDirectoryModel::callType(entry);
        row.selected = PhoneDirectoryModel::isNumber(entry, in.callerNumber);
        rows.push_back(std::move(row));
    }
    return rows;
}

void PhoneDirectoryListModel::update(const PhoneDirectoryListInputs &inputs)
{
    apply(rowsFor(inputs));
}

QVariant PhoneDirectoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const PhoneDirectoryRow &shown = row(index.row());
    switch (role) {
    case KeyRole:
        return shown.key;
    case KindRole:
        return 0;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown.title;
    default:
        return {};
    }
}
