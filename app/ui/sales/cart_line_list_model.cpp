#include "ui/sales/cart_line_list_model.h"

#include "ui/sales/sales_rules.h"
#include "ui/widgets/step_names.h"

using namespace Qt::StringLiterals;

CartLineListModel::CartLineListModel(QObject *parent) : KeyedListModel(parent) {}

CartLineListModel::~CartLineListModel() = default;

QString CartLineListModel::keyOf(const CartLineModel &line, int index)
{
    return line.lineId > 0 ? u"line:"_s + QString::number(line.lineId) : u"at:"_s + QString::number(index);
}

CartLineRow CartLineListModel::_word(const CartLineModel &line, int index, const SalesRules &rules)
{
    CartLineRow row;
    row.key = keyOf(line, index);
    row.name = line.name;
    row.options = line.optionLabels.join(u" - "_s);
    row.comment = line.comment ? line.comment->trimmed() : QString();
    // Amounts are formatted once per price and format, not once per line and update.
    const qint64 cents = line.unitPriceCents.value_or(0);
    auto price = _prices.constFind(cents);
    if (price == _prices.constEnd())
        price = _prices.insert(cents, rules.money(cents));
    row.price = *price;
    row.quantity = line.quantity;
    row.lessName = _lessStep + u", "_s + line.name;
    row.moreName = _moreStep + u", "_s + line.name;
    return row;
}

void CartLineListModel::update(const QList<CartLineModel> &lines, const SalesRules &rules)
{
    const QString language = rules.strings().languageCode();
    const QString format = rules.currency() + u'|' + QString::number(rules.baseDecimals()) + u'|' + language;
    const bool reworded = format != _format;
    // The cart's states share their list until the lines change: a change elsewhere in the cart
    // (its table, its customer) hands the very same one.
    if (!reworded && lines.constData() == _lines.constData() && lines.size() == _lines.size())
        return;
    if (reworded) {
        _format = format;
        _prices.clear();
        if (language != _language) {
            _language = language;
            const StepNames steps = StepNames::of(language);
            _lessStep = steps.less;
            _moreStep = steps.more;
        }
    }

    // A line that stands where it stood, unchanged, keeps its row as worded.
    std::vector<CartLineRow> next;
    next.reserve(static_cast<std::size_t>(lines.size()));
    QHash<QString, int> indexOfKey;
    indexOfKey.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const CartLineModel &line = lines.at(i);
        const bool same = !reworded && i < _lines.size() && _lines.at(i).lineId == line.lineId && line.lineId > 0
                          && _lines.at(i) == line && i < rowCount();
        next.push_back(same ? row(i) : _word(line, i, rules));
        // Keys are unique in a list; a line that would repeat one goes by its place.
        if (indexOfKey.contains(next.back().key))
            next.back().key = u"at:"_s + QString::number(i);
        indexOfKey.insert(next.back().key, i);
    }
    _lines = lines;
    _indexOfKey = std::move(indexOfKey);
    apply(std::move(next));
}

int CartLineListModel::indexOf(const QString &key) const
{
    return _indexOfKey.value(key, -1);
}

QVariant CartLineListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const CartLineRow &shown = row(index.row());
    switch (role) {
    case KeyRole:
        return shown.key;
    case KindRole:
        return LineKind;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown.name;
    default:
        return {};
    }
}
