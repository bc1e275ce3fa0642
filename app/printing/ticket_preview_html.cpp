/*
 * Turns one ticket payload into HTML by appending lines to a single Document. ticketPreviewHtml
 * first checks the kind of the main sections, then writes the restaurant head, a body chosen by
 * the payload type, and the footer. The section helpers replace null by shared empty values, so
 * the writers can look keys up without testing for absent parts, while a wrong kind throws and no
 * partial document is returned. Values become text through ticketValueText or ticketTrimmedText
 * and pass through _escape just before they are joined to markup.
 */
#include "printing/ticket_preview_html.h"

#include "core/errors.h"
#include "printing/ticket_value_text.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const Json &field(const Json &map, const char *key) { return jsonMember(map, key); }

// Returns a reference into the payload, or to one static empty map when the section is null. The
// payload must therefore outlive every section taken from it. A text, number or list in that place
// throws instead of being read as empty.
const Json &objectSection(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const Json &value = field(object, key);
    if (value.is_null())
        return empty;
    if (!value.is_object())
        throw InvalidDataError(u"Ticket preview: %1 is not an object"_s.arg(QLatin1String(key)));
    return value;
}

// Takes the value itself rather than its parent, because the order lines can come from two places;
// the key serves only to name the list in the error.
const Json &listSection(const Json &value, const char *key)
{
    static const Json empty = Json::array();
    if (value.is_null())
        return empty;
    if (!value.is_array())
        throw InvalidDataError(u"Ticket preview: %1 is not a list"_s.arg(QLatin1String(key)));
    return value;
}

// Untrimmed, unlike ticketTrimmedText: a value made of blanks counts as not empty for the callers
// that test it.
QString text(const Json &object, const char *key) { return ticketValueText(field(object, key)); }

// Only a JSON true counts. The number 1 and the text "true" give false, and the kind is tested
// first because get<bool>() throws on any other kind.
bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

// Collects the HTML in order. div and divIfAny escape the value but insert the label as it is, and
// line escapes nothing, so a caller must escape any label or content that is not fixed markup.
class Document
{
public:
    void line(const QString &content) { _html += content + u'\n'; }
    void div(const QString &label, const QString &value) { line(u"<div>"_s + label + _escape(value) + u"</div>"_s); }
    void divIfAny(const QString &label, const QString &value)
    {
        if (!value.isEmpty())
            div(label, value);
    }
    void centredLines(const QString &value)
    {
        // Each line of the text gets its own centred block, and blank lines vanish: "A\n\n B"
        // gives one block for "A" and one for "B".
        for (const QString &piece : value.trimmed().split(u'\n')) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                line(u"<div style=\"text-align:center;\">"_s + _escape(trimmed) + u"</div>"_s);
        }
    }
    [[nodiscard]] QString html() const { return _html; }

private:
    QString _html;
};

void writeRestaurant(Document &doc, const Json &payload, const Json &restaurant)
{
    if (const QString name = text(restaurant, "name"); !name.isEmpty())
        doc.line(u"<div style=\"text-align:center;font-size:18px;font-weight:bold;\">"_s
                 + _escape(name) + u"</div>"_s);
    if (const QString description = ticketTrimmedText(restaurant, "description"); !description.isEmpty())
        doc.line(u"<div style=\"text-align:center;\">"_s + _escape(description) + u"</div>"_s);
    // The header belongs to the payload itself, next to the restaurant map, and may span several
    // lines.
    doc.centredLines(text(payload, "header"));
    doc.divIfAny({}, ticketTrimmedText(restaurant, "address"));
    doc.divIfAny({}, ticketTrimmedText(restaurant, "phone"));
    doc.line(u"<hr/>"_s);
}

// Serves both the receipt and the preparation ticket. They share everything up to the lines
// warning; the total, the payment state and the note follow only when receipt is true.
void writeOrder(Document &doc, const Json &payload, const Json &restaurant,
                const TicketPreviewLabels &labels, bool receipt)
{
    const Json &order = objectSection(payload, "order");
    doc.divIfAny(u"Réf: "_s, ticketTrimmedText(order, "reference"));
    doc.divIfAny(u"Table: "_s, ticketTrimmedText(order, "table"));
    doc.divIfAny(u"Serveur: "_s, ticketTrimmedText(order, "waiter"));
    doc.divIfAny(u"Mode: "_s, ticketTrimmedText(order, "mode"));
    doc.divIfAny(u"Date: "_s, text(order, "created_at"));

    const bool delivery = isTrue(field(order, "is_delivery"));
    // Delivery wins when both flags are true. When neither is, the customer name, phone and
    // address are left out even if the order has them.
    if (delivery || isTrue(field(order, "is_pickup"))) {
        doc.line(u"<div style=\"font-weight:bold;text-align:center;\">"_s
                 + _escape(delivery ? labels.delivery : labels.pickupOnSite) + u"</div>"_s);
        // These labels come from the language texts, so they are escaped here: divIfAny would
        // insert them raw.
        doc.divIfAny(_escape(labels.customerName) + u": "_s, ticketTrimmedText(order, "customer_name"));
        doc.divIfAny(_escape(labels.customerPhone) + u": "_s, ticketTrimmedText(order, "phone"));
        doc.divIfAny(_escape(labels.deliveryAddress) + u": "_s, ticketTrimmedText(order, "address"));
    }
    doc.line(u"<hr/>"_s);
    doc.line(u"<table style=\"width:100%;border-collapse:collapse;\">"_s);

    // A preparation ticket carries its lines beside the order map, not inside it.
    const Json *items = &field(order, "items");
    // Only a null list falls back to the top level. An empty list inside the order is kept and
    // gives a table without rows.
    if (items->is_null())
        items = &field(payload, "items");
    for (const Json &item : listSection(*items, "items")) {
        if (!item.is_object())
            throw InvalidDataError(u"Ticket preview: an item is not an object"_s);
        // A line without a total keeps its right-hand cell, left blank. Quantity 2, name "Pizza"
        // and total "18.00" give "2x Pizza" on the left and "18.00" on the right.
        const Json &lineTotal = field(item, "line_total");
        doc.line(u"<tr><td style=\"text-align:left;\">"_s
                 + _escape(text(item, "quantity") + u"x "_s + text(item, "name"))
                 + u"</td><td style=\"text-align:right;\">"_s
                 + _escape(lineTotal.is_null() ? QString() : ticketValueText(lineTotal))
                 + u"</td></tr>"_s);
        const Json &options = listSection(field(item, "options"), "options");
        if (!options.empty()) {
            QStringList names;
            // Options may be of any kind, as each goes through ticketValueText: ["Olives", "Thon"]
            // becomes one row "+ Olives, Thon" across both columns.
            for (const Json &option : options)
                names.append(ticketValueText(option));
            doc.line(u"<tr><td colspan=\"2\" style=\"padding-left:12px;font-size:16px;font-weight:bold;\">+ "_s
                     + _escape(names.join(u", "_s)) + u"</td></tr>"_s);
        }
    }
    doc.line(u"</table>"_s);
    doc.line(u"<hr/>"_s);
    // Written before the early return, so the warning also appears on preparation tickets.
    doc.divIfAny(QString(), ticketTrimmedText(order, "lines_warning"));
    if (!receipt)
        return;

    // A missing total shows as a dash and the currency still follows: "TOTAL: - EUR".
    const Json &total = field(order, "total");
    doc.line(u"<div style=\"font-weight:bold;\">TOTAL: "_s
             + _escape(total.is_null() ? u"-"_s : ticketValueText(total)) + u' '
             + _escape(text(restaurant, "currency")) + u"</div>"_s);
    // Anything but a JSON true, a missing flag included, is shown as unpaid.
    if (isTrue(field(order, "paid"))) {
        const Json &method = field(order, "payment_method");
        doc.line(u"<div>Payée ("_s + _escape(method.is_null() ? u"-"_s : ticketValueText(method))
                 + u")</div>"_s);
    } else {
        doc.line(u"<div>Non payée</div>"_s);
    }
    doc.divIfAny(u"Note: "_s, ticketTrimmedText(order, "note"));
}

QString ordersCount(const Json &report)
{
    const Json &count = field(report, "orders_count");
    return count.is_null() ? u"0"_s : ticketValueText(count);
}

// The amounts use div, not divIfAny, so a missing one keeps its label with nothing after it. Only
// the online amount disappears when null, and it needs withOnline too, which the session report
// sets and the day report does not.
void writeReportTotals(Document &doc, const Json &report, bool withOnline)
{
    doc.div(u"Commandes: "_s, ordersCount(report));
    doc.line(u"<div style=\"font-weight:bold;\">TOTAL: "_s + _escape(text(report, "total")) + u"</div>"_s);
    doc.div(u"Espèces: "_s, text(report, "cash"));
    doc.div(u"Carte: "_s, text(report, "card"));
    if (withOnline && !field(report, "online").is_null())
        doc.div(u"En ligne: "_s, text(report, "online"));
    doc.div(u"Impayé: "_s, text(report, "unpaid"));
}

} // namespace

QString _escape(const QString &text)
{
    // The ampersand must go first. Replaced last, it would also hit the entities just made, and
    // "<" would end up as "&amp;lt;".
    QString escaped = text;
    escaped.replace(u'&', u"&amp;"_s);
    escaped.replace(u'<', u"&lt;"_s);
    escaped.replace(u'>', u"&gt;"_s);
    return escaped;
}

QString ticketPreviewHtml(const Json &payload, const TicketPreviewLabels &labels)
{
    const Json &typeValue = field(payload, "type");
    // A payload without a type is drawn as a receipt. A type that matches no branch below gets
    // just the restaurant head and the footer.
    const QString type = typeValue.is_null() ? u"receipt"_s : ticketValueText(typeValue);
    // The three sections are checked before anything is written and whatever the type, so a
    // malformed report also makes a receipt preview throw.
    const Json &restaurant = objectSection(payload, "restaurant");
    const Json &report = objectSection(payload, "report");
    (void)objectSection(payload, "order");

    Document doc;
    doc.line(u"<html><body style=\"font-family:monospace;font-size:14px;margin:0;padding:10px;\">"_s);
    writeRestaurant(doc, payload, restaurant);
    if (type == u"receipt"_s || type == u"preparation"_s) {
        writeOrder(doc, payload, restaurant, labels, type == u"receipt"_s);
    } else if (type == u"session_report"_s) {
        doc.div(u"Session: "_s, text(report, "session"));
        doc.div(u"Serveur: "_s, text(report, "waiter"));
        doc.div(u"Ouverture: "_s, text(report, "opened_at"));
        doc.div(u"Clôture: "_s, text(report, "closed_at"));
        writeReportTotals(doc, report, true);
    } else if (type == u"day_report"_s) {
        doc.div(u"Journée: "_s, text(report, "date"));
        doc.div(u"Ouverture: "_s, text(report, "opened_at"));
        doc.div(u"Clôture: "_s, text(report, "closed_at"));
        doc.div(u"Par: "_s, text(report, "closed_by"));
        writeReportTotals(doc, report, false);
    }
    doc.line(u"<hr/>"_s);
    // A missing or blank footer is replaced by a fixed thank-you line; otherwise each of its lines
    // is centred.
    if (text(payload, "footer").trimmed().isEmpty())
        doc.line(u"<div style=\"text-align:center;\">Merci de votre visite</div>"_s);
    else
        doc.centredLines(text(payload, "footer"));
    doc.line(u"</body></html>"_s);
    return doc.html();
}
