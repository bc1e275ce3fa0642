/*
 * Turns a ticket's JSON payload into ESC/POS bytes and sends them to a printer. render() picks a
 * layout by the payload's type, and renderAsync() hands Arabic receipts and tests to a raster
 * renderer instead. The layouts build lines from shared helpers that count columns on text already
 * folded to ASCII. Alignment, size and weight are states the printer keeps, so each layout must
 * switch them back after use. printReceipt() renders and then passes the bytes to _send(), which
 * chooses Bluetooth, the spooler or TCP.
 */
#include "printing/escpos_printer.h"

#include "core/clock.h"
#include "printing/arabic_raster_renderer.h"
#include "core/errors.h"
#include "printing/escpos_text.h"
#include "printing/printer_channel.h"
#include "printing/spooler_api.h"
#include "printing/windows_printer.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The lengths are given because some commands contain a zero byte, at which a plain C string would
// end.
const QByteArray kInit("\x1b@", 2);
const QByteArray kLeft("\x1b\x61\x00", 3);
const QByteArray kCentre("\x1b\x61\x01", 3);
const QByteArray kRight("\x1b\x61\x02", 3);
// Doubles both width and height, so a line in this size holds half the columns.
const QByteArray kBig("\x1d\x21\x11", 3);
const QByteArray kTall("\x1d\x21\x01", 3);
const QByteArray kNormal("\x1d\x21\x00", 3);
const QByteArray kBold("\x1b\x45\x01", 3);
const QByteArray kBoldOff("\x1b\x45\x00", 3);
const QByteArray kCut("\x1d\x56\x42\x00", 4);
const QByteArray kKick("\x1b\x70\x00\x19\xfa", 5);
constexpr char kLf = '\n';

// The copy line's "n°" has no ASCII form and no code page is ever selected: it prints as "n."
// (the usual typed abbreviation of "numéro"), so copy 2 reads "Impression n.2".
constexpr auto kCopyLine = "Impression n.";

// Sizes that come from the server or the payload; a value past these is unreadable.
constexpr qint64 kMaxMarginDots = 2000;
constexpr qint64 kMaxSpacingLines = 50;
constexpr qint64 kDefaultMargin = 26;

QString text(const Json &map, const char *key) { return EscPosText::textOf(jsonMember(map, key)); }

// Only a JSON boolean counts: the number 1 or the text "true" reads as false, so neither opens the
// drawer nor marks an order paid.
bool isTrue(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    return value.is_boolean() && value.get<bool>();
}

// A list field: missing or null reads as empty; any other kind is a broken payload.
Json::array_t listAt(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (value.is_null())
        return {};
    if (!value.is_array())
        throw InvalidDataError(u"Ticket field %1 is not a list"_s.arg(QLatin1String(key)));
    return value.get<Json::array_t>();
}

// An integer field, truncated: missing or null or out of range gives none; another kind throws.
std::optional<qint64> integerAt(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        return number > static_cast<quint64>(1'000'000'000'000LL) ? std::nullopt
                                                                 : std::optional<qint64>(number);
    }
    if (value.is_number_float()) {
        // 2.9 becomes 2. The limit, with the test for infinity and NaN, keeps the cast to an
        // integer defined.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || std::fabs(number) > 1e12)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    throw InvalidDataError(u"Ticket field %1 is not a number"_s.arg(QLatin1String(key)));
}

// A value out of range is replaced by the fallback, not brought to the nearest limit: a font size
// of 5000 with limit 1000 and fallback 12 gives 12. Negative values within the limit pass.
qint64 boundedOr(std::optional<qint64> value, qint64 max, qint64 fallback)
{
    return value && *value <= max && *value >= -max ? *value : fallback;
}

// Zero or less gives no line feed, so callers may subtract without checking the sign.
QByteArray feeds(qint64 count)
{
    return count > 0 ? QByteArray(static_cast<qsizetype>(count), kLf) : QByteArray();
}

// Blank options are kept here; _renderLabel filters its own list instead.
QString joinOptions(const Json::array_t &options)
{
    QStringList texts;
    for (const Json &option : options)
        texts.append(EscPosText::textOf(option));
    return texts.join(u", "_s);
}

QByteArray wrappedLines(const QString &text, int width)
{
    QByteArray out;
    for (const QByteArray &line : EscPosText::wrapAt(QStringView(text), width))
        out += line + kLf;
    return out;
}

// Folds but does not wrap: text that may be longer than the paper goes through wrappedLines.
QByteArray textLine(const QString &text) { return EscPosText::ascii(text) + kLf; }

} // namespace

EscPosPrinter::EscPosPrinter(int dots) : EscPosPrinter(dots, Services{}) {}

EscPosPrinter::EscPosPrinter(int dots, Services services)
    : _dots(sanitizeDots(dots)), _services(std::move(services))
{
    // The clock must be settled before the renderer, whose default captures it.
    if (!_services.clock)
        _services.clock = &SystemClock::instance();
    if (!_services.arabicRenderer) {
        // The pointer is captured rather than this, so the function stays valid if the printer
        // object is copied or destroyed. The clock itself must outlive it.
        const Clock *clock = _services.clock;
        _services.arabicRenderer = [clock](Json payload, int dots) {
            return ArabicRasterRenderer::renderAsync(std::move(payload), dots, *clock);
        };
    }
}

// Anything outside the limits becomes the default width, not the nearest limit. The wide parameter
// lets a large number be checked before it is narrowed.
int EscPosPrinter::sanitizeDots(qint64 dots)
{
    return dots >= kMinDots && dots <= kMaxDots ? static_cast<int>(dots) : kDefaultDots;
}

// A character is 12 dots wide: 576 dots give 48 columns and 384 give 32. Very narrow settings
// still get 20, so the layouts have room to work with.
int EscPosPrinter::columns() const { return std::max(20, _dots / 12); }

// Folded before measuring: the other overload counts bytes as columns, which holds only for ASCII.
QByteArray EscPosPrinter::_line(const QString &left, const QString &right, int width) const
{
    return _line(EscPosText::ascii(left), EscPosText::ascii(right), width);
}

// Puts left and right at the two edges of a line, filled with spaces between them. A negative
// width means the full paper width.
QByteArray EscPosPrinter::_line(const QByteArray &leftFolded, const QByteArray &right, int width) const
{
    if (width < 0)
        width = columns();
    QByteArray left = leftFolded;
    qsizetype gap = width - left.size() - right.size();
    if (gap < 1) {
        // The left text gives way, the right one is never cut. At 32 columns with "12.00" on the
        // right, a left text of 30 characters is cut to 26, then one space and 5 characters fill
        // the line. If the right text alone is too wide, the left vanishes and the line overruns.
        left.truncate(std::clamp<qsizetype>(width - right.size() - 1, 0, left.size()));
        gap = 1;
    }
    return QByteArray(left + QByteArray(gap, ' ') + right + kLf);
}

QByteArray EscPosPrinter::_separator(int width) const
{
    return QByteArray(QByteArray(width < 0 ? columns() : width, '-') + kLf);
}

// Wraps body word by word after its label and indents the following lines by the label's length.
// With "Adresse : " on 32 columns, each further line starts with 10 spaces and has 22 left for
// words. A word longer than that is not split. An empty body prints the label alone.
QByteArray EscPosPrinter::_paragraph(const QString &label, const QString &body) const
{
    const QByteArray head = EscPosText::ascii(label);
    const QByteArray indent(head.size(), ' ');
    QByteArray out;
    QByteArray current = head;
    for (const QByteArray &word : EscPosText::ascii(body).split(' ')) {
        if (word.isEmpty())
            continue;
        // The label brings its own trailing space, so the first word is joined without another
        // one.
        const QByteArray candidate = current == head ? QByteArray(head + word) : QByteArray(current + ' ' + word);
        if (candidate.size() > columns()) {
            out += current + kLf;
            current = indent + word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        out += current + kLf;
    return out;
}

// A type that is missing or unknown is rendered as a receipt.
QByteArray EscPosPrinter::render(const Json &payload) const
{
    const QString type = text(payload, "type");
    QByteArray out;
    if (type == u"test"_s)
        out = _renderTest(payload);
    else if (type == u"preparation"_s)
        out = _renderPreparation(payload);
    else if (type == u"label"_s)
        out = _renderLabel(payload);
    else if (type == u"session_report"_s)
        out = _renderReport(payload, true);
    else if (type == u"day_report"_s)
        out = _renderReport(payload, false);
    else
        out = _renderReceipt(payload);
    // A label job without items is no job: not even the drawer opens.
    if (type == u"label"_s && out.isEmpty())
        return out;
    // Added after the layout's cut and for any type of ticket, so the layouts themselves do not
    // deal with the drawer.
    if (isTrue(payload, "open_drawer"))
        out += kKick;
    return out;
}

// The payload is taken by value because the task may outlive the caller's copy. The printer object
// is used after suspension too, so it must live until the task ends.
QCoro::Task<QByteArray> EscPosPrinter::renderAsync(Json payload) const
{
    // Only these two types have a raster form; Arabic preparation tickets, labels and reports go
    // through render() like the others. A receipt must name its type here, since a missing one is
    // not counted as a receipt.
    const QString type = text(payload, "type");
    const bool arabic = text(payload, "language") == u"ar"_s
        && (type == u"receipt"_s || type == u"test"_s);
    if (arabic && _services.arabicRenderer) {
        // The raster job is complete: it already ends with the drawer pulse when one is asked for.
        co_return co_await _services.arabicRenderer(payload, _dots);
    }
    co_return render(payload);
}

QByteArray EscPosPrinter::_renderReceipt(const Json &payload) const
{
    const Json restaurant = jsonSection(payload, "restaurant");
    const Json order = jsonSection(payload, "order");
    const QByteArray currency = EscPosText::ascii(jsonMember(restaurant, "currency"));
    QByteArray out = kInit;

    // The logo stands in for the restaurant's name: the name is printed, in big bold letters, only
    // when the payload gives no usable image.
    const QByteArray logo = EscPosText::raster(jsonMember(payload, "logo"));
    if (!logo.isEmpty())
        out += kCentre + logo + kLf;
    out += kCentre;
    if (logo.isEmpty())
        out += kBig + kBold + textLine(text(restaurant, "name")) + kNormal + kBoldOff;
    for (const QByteArray &line : EscPosText::wrapAt(QStringView(text(restaurant, "description")), columns()))
        out += kCentre + line + kLf;
    for (const QByteArray &line : EscPosText::customLines(jsonMember(payload, "header"), columns()))
        out += kCentre + line + kLf;
    out += kLeft;
    const QByteArray mode = EscPosText::raster(jsonMember(payload, "mode"));
    // Set right for the image, then back to left: the two-column lines below fill the whole width
    // and count on it.
    if (!mode.isEmpty())
        out += kRight + mode + kLf + kLeft;
    out += _separator();

    const QString address = text(restaurant, "address");
    if (!address.isEmpty())
        out += _line(u"Adresse"_s, address);
    const std::pair<QString, QString> details[] = {
        {u"Telephone"_s, text(restaurant, "phone")}, {u"Reference"_s, text(order, "reference")},
        {u"Table"_s, text(order, "table")},          {u"Serveur"_s, text(order, "waiter")},
        {u"Mode"_s, text(order, "mode")},
    };
    // Details without a value take no line, while the date below has its line in any case.
    for (const auto &[label, value] : details) {
        if (!value.isEmpty())
            out += _line(label, value);
    }
    out += _line(EscPosText::ascii(u"Date"_s), EscPosText::formatDate(jsonMember(order, "created_at")));

    const bool delivery = isTrue(order, "is_delivery");
    const QString customer = text(order, "customer_name").trimmed();
    const QString phone = text(order, "phone").trimmed();
    const QString customerAddress = text(order, "address").trimmed();
    // The customer's block needs a delivery or pickup order and at least one of the three values,
    // so its title is not printed over nothing. An order marked as both is titled as a delivery.
    if ((delivery || isTrue(order, "is_pickup"))
        && !(customer.isEmpty() && phone.isEmpty() && customerAddress.isEmpty())) {
        // A missing language means French, and so does any language but English.
        const QString language = jsonMember(payload, "language").is_null() ? u"fr"_s : text(payload, "language");
        const bool english = language == u"en"_s;
        const QString title = delivery ? (english ? u"DELIVERY"_s : u"LIVRAISON"_s)
                                       : (english ? u"PICKUP"_s : u"RETRAIT SUR PLACE"_s);
        out += _separator() + kCentre + kBold + textLine(title) + kBoldOff + kLeft;
        if (!customer.isEmpty())
            out += _line(english ? u"Customer"_s : u"Client"_s, customer);
        if (!phone.isEmpty())
            out += _line(english ? u"Phone"_s : u"Téléphone"_s, phone);
        if (!customerAddress.isEmpty())
            out += _paragraph(english ? u"Address: "_s : u"Adresse : "_s, customerAddress);
    }
    out += _separator();

    for (const Json &entry : listAt(order, "items")) {
        // An entry that is not an object is treated as an empty item and still takes a line;
        // _renderReport skips such entries instead.
        const Json item = entry.is_object() ? entry : Json::object();
        const QString left = text(item, "quantity") + u"x "_s + text(item, "name");
        // Without a line total the right column stays blank, rather than showing an amount nobody
        // gave.
        const Json &lineTotal = jsonMember(item, "line_total");
        out += _line(EscPosText::ascii(left),
                     lineTotal.is_null() ? QByteArray() : EscPosText::money(lineTotal, currency));
        const Json::array_t options = listAt(item, "options");
        if (!options.empty())
            out += textLine(u"   + "_s + joinOptions(options));
    }
    out += _separator();

    const Json &total = jsonMember(order, "total");
    // The total's line is printed even without an amount, as "-", unlike the items' lines.
    out += kBold
        + _line(EscPosText::ascii(u"TOTAL"_s),
                total.is_null() ? QByteArray("-") : EscPosText::money(total, currency))
        + kBoldOff;
    if (isTrue(order, "paid")) {
        const Json &method = jsonMember(order, "payment_method");
        out += textLine(u"Payee ("_s + (method.is_null() ? u"-"_s : EscPosText::textOf(method)) + u")"_s);
    } else {
        out += textLine(u"Non payee"_s);
    }
    const QString note = text(order, "note");
    if (!note.isEmpty())
        out += textLine(u"Note : "_s + note);
    // Wrapped, because the warning may be longer than one line; it comes beside the total and
    // payment it concerns.
    const QString linesWarning = text(order, "lines_warning");
    if (!linesWarning.isEmpty())
        out += kBold + wrappedLines(linesWarning, columns()) + kBoldOff;
    out += _separator() + kCentre;

    const QList<QByteArray> footer = EscPosText::customLines(jsonMember(payload, "footer"), columns());
    for (const QByteArray &line : footer)
        out += line + kLf;
    // The standard thanks are printed only when the payload brings no footer line of its own.
    if (footer.isEmpty())
        out += QByteArray("Merci de votre visite") + kLf;

    // A receipt without a copy number says nothing about copies, whereas a preparation ticket
    // counts as copy 1.
    if (const auto copy = integerAt(order, "copy_number"))
        out += _separator() + kCentre + kCopyLine + QByteArray::number(*copy) + kLf + kLeft;
    out += QByteArray(3, kLf) + kCut;
    return out;
}

QByteArray EscPosPrinter::_renderPreparation(const Json &payload) const
{
    const Json printer = jsonSection(payload, "printer");
    const Json order = jsonSection(payload, "order");
    // For the double-width lines: 48 columns become 24, and 32 become 16. Wrapping those lines at
    // the full width would make them overrun the paper.
    const int half = columns() / 2;
    // Only a missing or null name gets the default title; an empty one is kept as it is.
    const QString station = jsonMember(printer, "name").is_null() ? u"Preparation"_s : text(printer, "name");
    QByteArray out = QByteArray(kInit + kCentre + kBig + kBold + textLine(station) + kNormal + kBoldOff);
    const QByteArray mode = EscPosText::raster(jsonMember(payload, "mode"));
    if (!mode.isEmpty())
        out += kRight + mode + kLf;
    out += kLeft + _separator();

    const std::pair<QString, const char *> first[] = {
        {u"Table"_s, "table"}, {u"Mode"_s, "mode"}, {u"Client"_s, "customer_name"}, {u"Tel"_s, "phone"}};
    for (const auto &[label, key] : first) {
        const QString value = text(order, key);
        if (!value.isEmpty())
            out += _line(label, value);
    }
    const QString address = text(order, "address");
    if (!address.isEmpty())
        out += textLine(u"Adresse : "_s + address);
    const QString waiter = text(order, "waiter");
    if (!waiter.isEmpty())
        out += _line(u"Serveur"_s, waiter);
    out += _line(EscPosText::ascii(u"Heure"_s), EscPosText::formatTime(jsonMember(order, "created_at"), *_services.clock));
    out += _separator();

    bool firstItem = true;
    for (const Json &entry : listAt(payload, "items")) {
        const Json item = entry.is_object() ? entry : Json::object();
        // The separator goes between items: the first already has the one that closes the header.
        if (!firstItem)
            out += _separator();
        firstItem = false;
        // Size and weight are set around the whole wrapped block, so they hold over its line feeds
        // and are switched off once at the end.
        out += kBig + kBold
            + wrappedLines(text(item, "quantity") + u"x "_s + text(item, "name"), half) + kNormal + kBoldOff;
        const Json::array_t options = listAt(item, "options");
        // Options are wrapped at the same half width as the item above them, though this style is
        // separate from the big one.
        if (!options.empty())
            out += kTall + kBold + wrappedLines(u"   + "_s + joinOptions(options), half) + kNormal + kBoldOff;
    }

    const QString note = text(order, "note");
    if (!note.isEmpty())
        out += _separator() + kTall + kBold + textLine(u"Note : "_s + note) + kNormal + kBoldOff;
    const QString linesWarning = text(order, "lines_warning");
    if (!linesWarning.isEmpty())
        out += _separator() + kBold + wrappedLines(linesWarning, columns()) + kBoldOff;
    out += _separator() + kCentre + textLine(u"Bon service"_s);
    const QString reference = text(order, "reference");
    if (!reference.isEmpty())
        out += kBig + kBold + wrappedLines(u"Commande "_s + reference, half) + kNormal + kBoldOff;
    // Trimmed before the test, so a reference made of blanks prints no line. Both references can
    // appear, each with its own label.
    const QString localReference = text(order, "local_reference").trimmed();
    if (!localReference.isEmpty())
        out += wrappedLines(u"Ref. locale : "_s + localReference, columns());
    const QString serverReference = text(order, "server_reference").trimmed();
    if (!serverReference.isEmpty())
        out += wrappedLines(u"Ref. serveur : "_s + serverReference, columns());
    const qint64 copy = integerAt(order, "copy_number").value_or(1);
    out += wrappedLines(QLatin1String(kCopyLine) + QString::number(copy), columns());
    out += QByteArray(3, kLf) + kCut;
    return out;
}

// Makes one label per item, not per unit: an item with quantity 3 gives a single label reading
// "3x". Each label starts with a reset and ends with its own cut. Without items the result is
// empty, which render() and printReceipt() take to mean that there is no job.
QByteArray EscPosPrinter::_renderLabel(const Json &payload) const
{
    const Json restaurant = jsonSection(payload, "restaurant");
    const Json order = jsonSection(payload, "order");
    const QString table = text(order, "table");
    const QString waiter = text(order, "waiter");
    const QString note = text(order, "note");
    QByteArray out;
    for (const Json &entry : listAt(payload, "items")) {
        const Json item = entry.is_object() ? entry : Json::object();
        out += kInit + kCentre + kBold + textLine(text(restaurant, "name")) + kBoldOff
            + textLine(text(order, "reference")) + kLeft;
        if (!table.isEmpty())
            out += textLine(u"Table : "_s + table);
        if (!waiter.isEmpty())
            out += textLine(u"Serveur : "_s + waiter);
        out += EscPosText::formatTime(jsonMember(order, "created_at"), *_services.clock) + kLf + _separator();
        const QString quantity = jsonMember(item, "quantity").is_null() ? u"1"_s : text(item, "quantity");
        const QString name = jsonMember(item, "name").is_null() ? u"-"_s : text(item, "name");
        out += kBold + textLine(quantity + u"x "_s + name) + kBoldOff;
        QStringList options;
        // Blank options are dropped, so the list has no empty places between commas and a label
        // with only blank ones gets no options line.
        for (const Json &option : listAt(item, "options")) {
            const QString value = EscPosText::textOf(option);
            if (!value.trimmed().isEmpty())
                options.append(value);
        }
        if (!options.isEmpty())
            out += textLine(u"+ "_s + options.join(u", "_s));
        if (!note.trimmed().isEmpty())
            out += _separator() + textLine(u"Note : "_s + note);
        out += _separator() + kCut;
    }
    return out;
}

// Serves both reports: session chooses the title, the header lines and whether online payments may
// appear.
QByteArray EscPosPrinter::_renderReport(const Json &payload, bool session) const
{
    const Json restaurant = jsonSection(payload, "restaurant");
    const Json report = jsonSection(payload, "report");
    const QByteArray currency = EscPosText::ascii(jsonMember(restaurant, "currency"));
    const QString title = session ? u"Rapport de session"_s : u"Rapport de journee"_s;
    QByteArray out = kInit + kCentre + kBig + kBold + textLine(text(restaurant, "name")) + kNormal
        + kBoldOff + textLine(title) + kLeft + _separator();

    const std::pair<QString, const char *> dayLines[] = {
        {u"Journee"_s, "date"}, {u"Ouverture"_s, "opened_at"}, {u"Cloture"_s, "closed_at"}, {u"Par"_s, "closed_by"}};
    const std::pair<QString, const char *> sessionLines[] = {
        {u"Session"_s, "session"}, {u"Serveur"_s, "waiter"}, {u"Ouverture"_s, "opened_at"}, {u"Cloture"_s, "closed_at"}};
    // Both arrays must keep the same number of entries. With different lengths the conditional
    // would yield a pointer, over which this loop cannot run.
    for (const auto &[label, key] : session ? sessionLines : dayLines) {
        const QString value = text(report, key);
        if (!value.isEmpty())
            out += _line(label, value);
    }
    const QString count = jsonMember(report, "orders_count").is_null() ? u"0"_s : text(report, "orders_count");
    out += _line(u"Commandes"_s, count) + _separator();

    auto amount = [&](const char *key) { return EscPosText::money(jsonMember(report, key), currency); };
    out += kBold + _line(EscPosText::ascii(u"TOTAL"_s), amount("total")) + kBoldOff;
    out += _line(EscPosText::ascii(u"Especes"_s), amount("cash"));
    out += _line(EscPosText::ascii(u"Carte"_s), amount("card"));
    // Shown only in a session report that gives the amount; a missing value leaves the line out.
    // The other amounts have their lines in every report.
    if (session && !jsonMember(report, "online").is_null())
        out += _line(EscPosText::ascii(u"En ligne"_s), amount("online"));
    out += _line(EscPosText::ascii(u"Impaye"_s), amount("unpaid"));
    out += _separator();

    const Json::array_t items = listAt(report, "items");
    if (!items.empty()) {
        out += kBold + textLine(u"Produits vendus"_s) + kBoldOff;
        for (const Json &item : items) {
            if (!item.is_object())
                continue;
            const QString quantity = jsonMember(item, "quantity").is_null() ? u"1"_s : text(item, "quantity");
            const QString name = jsonMember(item, "name").is_null() ? u"-"_s : text(item, "name");
            out += _line(EscPosText::ascii(QString(quantity + u"x "_s + name)), EscPosText::money(jsonMember(item, "total"), currency));
        }
    }
    // Said even with no item left: the items printed do not make the total above.
    const QString linesWarning = text(report, "lines_warning");
    if (!linesWarning.isEmpty())
        out += kBold + wrappedLines(linesWarning, columns()) + kBoldOff;
    // Closes the block of items and warning; without either, the separator after the amounts
    // already does.
    if (!items.empty() || !linesWarning.isEmpty())
        out += _separator();
    out += kCentre + textLine(title) + QByteArray(3, kLf) + kCut;
    return out;
}

// Gives the lines that stand for one layout element on a test ticket. Keys are tried in order:
// those needing the restaurant or the clock, then the fixed texts, then the restaurant's own
// fields. The result may hold an empty line, which _renderTest skips.
QList<QByteArray> EscPosPrinter::_testSample(const Json &restaurant, const QString &key) const
{
    auto one = [](const QString &sample) { return QList<QByteArray>{EscPosText::ascii(sample)}; };
    // Images have no sample text; _renderTest prints them itself before it would ask for one.
    if (key == u"logo"_s || key == u"mode_logo"_s)
        return one({});
    if (key == u"restaurant_name"_s)
        return one(text(restaurant, "name"));
    if (key == u"description"_s)
        return one(text(restaurant, "description"));
    if (key == u"addition"_s)
        return one(u"Addition"_s);
    if (key == u"address"_s)
        return one(u"Adresse : "_s + text(restaurant, "address"));
    if (key == u"phone"_s)
        return one(u"Telephone : "_s + text(restaurant, "phone"));
    if (key == u"datetime"_s)
        return {EscPosText::now(*_services.clock)};
    if (key == u"items"_s)
        return {QByteArray("1x Tajine") + QByteArray(23, ' ') + "12.00",
                QByteArray("2x The") + QByteArray(24, ' ') + "8.00"};
    // Built on the first use and kept, as these texts depend neither on the payload nor on the
    // printer.
    static const QHash<QString, QString> fixed = {
        {u"reference"_s, u"Reference : TEST"_s}, {u"table"_s, u"Table : T1"_s},
        {u"waiter"_s, u"Serveur : Test"_s},      {u"customer"_s, u"Client : Test"_s},
        {u"total"_s, u"TOTAL   0.00"_s},         {u"payment"_s, u"Test imprimante OK"_s},
        {u"note"_s, u"Note : test"_s},           {u"footer"_s, u"Ticket de test"_s},
        {u"printer_name"_s, u"PREPARATION"_s},   {u"mode"_s, u"Mode : sur place"_s},
        {u"bon_service"_s, u"Bon service"_s},    {u"commande"_s, u"Commande TEST"_s},
    };
    if (const auto found = fixed.constFind(key); found != fixed.constEnd())
        return one(*found);
    const Json &value = jsonMember(restaurant, toStd(key).c_str());
    // A key found nowhere prints its own name, so the element still shows its place on the ticket.
    return one(value.is_null() ? key : EscPosText::textOf(value));
}

// Prints the payload's layout with sample texts, or a short fixed ticket when the layout has no
// usable element. Both end with three line feeds and a cut.
QByteArray EscPosPrinter::_renderTest(const Json &payload) const
{
    const Json restaurant = jsonSection(payload, "restaurant");
    const Json layout = jsonSection(payload, "layout");
    const QByteArray logo = EscPosText::raster(jsonMember(payload, "logo"));
    QList<Json> elements;
    for (const Json &element : listAt(layout, "elements")) {
        // Entries that are not objects are dropped before the emptiness test, so a list holding
        // nothing else also gives the short ticket.
        if (element.is_object())
            elements.append(element);
    }

    QByteArray out = kInit;
    if (elements.isEmpty()) {
        if (!logo.isEmpty())
            out += kCentre + logo + kLf;
        out += kCentre + kBig + kBold + textLine(text(restaurant, "name")) + kNormal + kBoldOff;
        for (const QByteArray &line : EscPosText::customLines(jsonMember(payload, "header"), columns()))
            out += line + kLf;
        const QString message = jsonMember(payload, "message").is_null() ? u"Test imprimante OK"_s : text(payload, "message");
        out += textLine(message) + EscPosText::now(*_services.clock) + kLf;
        for (const QByteArray &line : EscPosText::customLines(jsonMember(payload, "footer"), columns()))
            out += line + kLf;
        return out + QByteArray(3, kLf) + kCut;
    }

    auto margin = [&](const char *key) {
        // Turns dots into line feeds, four to one, rounded up: the default 26 gives (26 + 3) / 4 =
        // 7 lines and the limit of 2000 gives 500. A negative margin ends up as no feed.
        return (boundedOr(integerAt(layout, key), kMaxMarginDots, kDefaultMargin) + 3) / 4;
    };
    out += feeds(margin("top_margin"));
    for (const Json &element : elements) {
        const Json &visible = jsonMember(element, "visible");
        // Only an explicit false hides an element; a missing value or one of another kind leaves
        // it shown.
        if (visible.is_boolean() && !visible.get<bool>())
            continue;
        const QString key = text(element, "key");
        const QString align = jsonMember(element, "align").is_null() ? u"left"_s : text(element, "align");
        const qint64 fontSize = boundedOr(integerAt(element, "font_size"), 1000, 12);
        // Spacing counts the line feed that ends the element's own text, so 1 adds nothing and 3
        // adds two blank lines.
        const qint64 spacing = boundedOr(integerAt(element, "spacing"), kMaxSpacingLines, 1);
        const QByteArray alignment = align == u"center"_s ? kCentre : align == u"right"_s ? kRight : kLeft;
        const bool big = fontSize > 14;
        if (key == u"logo"_s || key == u"mode_logo"_s) {
            // The image does not bring a line feed, so at least one follows it whatever the
            // spacing says. Both logo keys print the payload's single logo.
            if (!logo.isEmpty())
                out += alignment + logo + feeds(std::max<qint64>(spacing, 1));
        } else if (key == u"cut"_s) {
            // A cut inside the layout is extra: the ticket is still cut at its end.
            out += feeds(std::max<qint64>(spacing, 1)) + kCut;
        } else if (key == u"separator"_s) {
            out += alignment + _separator() + feeds(spacing - 1);
        } else {
            const QList<QByteArray> sample = _testSample(restaurant, key);
            // The trimmed text serves for this test alone; the lines are printed as they came.
            // Skipping here, before the alignment is written, leaves no trace of an element
            // without text.
            const QByteArray joined = sample.join('\n').trimmed();
            if (joined.isEmpty() || joined == "LOGO" || joined == "MODE")
                continue;
            out += alignment;
            // Sizes above 14 print double and bold, the rest normal: the printer gets two sizes
            // from the layout, not a scale. The default of 12 is normal.
            if (big)
                out += kBig + kBold;
            for (const QByteArray &line : sample)
                out += line + kLf;
            if (big)
                out += kNormal + kBoldOff;
            out += feeds(spacing - 1);
        }
    }
    out += feeds(margin("bottom_margin"));
    return out + QByteArray(3, kLf) + kCut;
}

// Rendering is completed before a connection is opened, so a payload that throws InvalidDataError
// sends nothing to the printer.
QCoro::Task<> EscPosPrinter::printReceipt(Json payload) const
{
    const QByteArray bytes = co_await renderAsync(std::move(payload));
    if (bytes.isEmpty())
        co_return; // nothing to print (a label ticket without items): no connection, no job
    co_await _send(bytes);
}

QCoro::Task<> EscPosPrinter::openCashDrawer() const
{
    // The reset comes first, so the pulse does not depend on what an earlier job left set. No
    // ticket is rendered and no paper is cut.
    co_await _send(QByteArray(kInit + kKick));
}

// Takes the first target set: a Bluetooth address, then a spooler printer's name, then host and
// port. A failure does not fall through to the next one. The bytes are held by value so that they
// last as long as the task.
QCoro::Task<> EscPosPrinter::_send(QByteArray bytes) const
{
    if (!bluetoothAddress.isEmpty()) {
        PrinterChannel &channel = _services.channel ? *_services.channel : PrinterChannel::unavailable();
        Json list = Json::array();
        for (const char byte : bytes)
            list.push_back(static_cast<int>(static_cast<unsigned char>(byte)));
        Json arguments = Json::object();
        arguments["address"] = toStd(bluetoothAddress);
        arguments["bytes"] = std::move(list);
        co_await channel.invokeMethod(u"printBluetooth"_s, std::move(arguments));
        co_return;
    }
    if (!windowsPrinter.isEmpty()) {
        // Declared outside the choice below, so the reference to it stays valid while the task is
        // suspended.
        const WindowsPrinter systemSpooler(SpoolerApi::system());
        const WindowsPrinter &spooler = _services.spooler ? *_services.spooler : systemSpooler;
        co_await spooler.printRawAsync(windowsPrinter, bytes);
        co_return;
    }
    // Checked before the cast to 16 bits, which would otherwise turn 70000 into port 4464 without
    // a word.
    if (port < 1 || port > 65535)
        throw PrinterError(u"Port d'imprimante invalide : %1"_s.arg(port));
    co_await TcpPrinterLink::send(host, static_cast<quint16>(port), bytes, _services.tcpLimits);
}
