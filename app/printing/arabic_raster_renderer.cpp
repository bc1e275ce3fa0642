/*
 * Turns a ticket payload in JSON into the bytes of one ESC/POS job, with the text drawn as
 * pictures instead of sent as characters. Data goes one way: the payload becomes a list of rows,
 * the rows are laid out and stacked from the top, the stack is cut into slices between rows, and
 * each slice is painted and packed into one bit per dot. `render` does this on the caller's
 * thread; `renderAsync` sends the same work to a single ticket thread. Layouts are remembered per
 * thread, so a row repeated on later tickets costs less on the thread that first laid it out.
 */
#include "printing/arabic_raster_renderer.h"

#include "core/errors.h"
#include "printing/arabic_line_text.h"
#include "printing/arabic_paragraph.h"
#include "printing/arabic_row_layout_cache.h"
#include "printing/ticket_value_text.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The labels end in a blank, a colon and a blank because values are appended directly. The colon
// standing alone between blanks also lets the row cache lay it out as a part of its own, shared
// between tickets.
const QString kAddressPrefix = u"العنوان : "_s;
const QString kPhonePrefix = u"الهاتف : "_s;
const QString kReferencePrefix = u"المرجع : "_s;
const QString kTablePrefix = u"الطاولة : "_s;
const QString kWaiterPrefix = u"النادل : "_s;
const QString kModePrefix = u"نوع الطلب : "_s;
const QString kDatePrefix = u"التاريخ : "_s;
const QString kDeliveryTitle = u"التوصيل"_s;
const QString kPickupTitle = u"الاستلام في المكان"_s;
const QString kCustomerPrefix = u"الزبون : "_s;
const QString kTotal = u"المجموع"_s;
const QString kPaidOpen = u"مدفوعة ("_s;
const QString kNotPaid = u"غير مدفوعة"_s;
const QString kNotePrefix = u"ملاحظة : "_s;
const QString kDefaultFooter = u"شكرا لزيارتكم"_s;
const QString kDefaultTestMessage = u"اختبار الطباعة"_s;
const QString kTestAlignmentLine = u"اختبار المحاذاة على كامل العرض"_s;

constexpr int kDefaultBaseSize = 36;
constexpr int kMinBaseSize = 8;
constexpr int kMaxBaseSize = 72;
constexpr double kNameScale = 1.35;
// A multiple of the row's font size: at size 36 the blank between text and amount is 27 dots.
constexpr double kAmountGap = 0.75;

// Strict on purpose of type: the number 1 or the string "true" counts as false, and so does null.
bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

// Reads an optional list: null gives an empty list, any other kind that is not a list throws with
// `what` in the message. The result is a reference, not a copy, so the payload must outlive its
// use.
const Json &listField(const Json &object, const char *key, const char *what)
{
    static const Json empty = Json::array();
    const Json &value = jsonMember(object, key);
    if (value.is_null())
        return empty;
    if (!value.is_array())
        throw InvalidDataError(u"Arabic ticket: %1 is not a list"_s.arg(QLatin1String(what)));
    return value;
}

ArabicRow textRow(QString text, bool bold = false)
{
    ArabicRow row;
    row.text = std::move(text);
    row.bold = bold;
    return row;
}

// An empty value drops the whole row, so a label is not printed with nothing after it.
void addPrefixed(std::vector<ArabicRow> &rows, const QString &prefix, const QString &value)
{
    if (!value.isEmpty())
        rows.push_back(textRow(prefix + value));
}

void addNameRow(std::vector<ArabicRow> &rows, const QString &name, int baseSize)
{
    if (name.isEmpty())
        return;
    ArabicRow row = textRow(name, true);
    // Set on the row itself, which overrides the base size in `_layoutRows`. The fraction is kept:
    // 36 gives 48.6.
    row.fontSize = baseSize * kNameScale;
    rows.push_back(std::move(row));
}

// Accepts whole numbers as they are and cuts the fraction off floating ones, so 2.0 prints as "2".
// A string such as "2" throws.
QString copyNumberText(const Json &value)
{
    if (value.is_number_integer())
        return ticketValueText(value);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound keeps the value well inside the range of qint64, where the cast is defined;
        // NaN, infinities and larger values go on to the throw.
        if (std::isfinite(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
    }
    throw InvalidDataError(u"Arabic ticket: copy_number is not a number"_s);
}

// Tickets are drawn one after another on a thread of their own that stays for the life of the
// program, so the rows laid out for earlier tickets stay usable (ArabicRowLayoutCache). Never destroyed, for
// the same reason as those rows.
QThreadPool &ticketThread()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        // One thread means tickets run in the order they are queued and share one
        // `ArabicRowLayoutCache`, which exists per thread.
        threads->setMaxThreadCount(1);
        // A negative timeout keeps the idle thread alive. If it expired, the next ticket would run
        // on a new thread and start with an empty cache.
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

} // namespace

const ArabicRow &ArabicRow::separatorRow()
{
    static const ArabicRow row = [] {
        ArabicRow r;
        r.separator = true;
        return r;
    }();
    return row;
}

bool ArabicRasterRenderer::handles(const Json &payload)
{
    if (ticketValueText(jsonMember(payload, "language")) != u"ar"_s)
        return false;
    const QString type = ticketValueText(jsonMember(payload, "type"));
    return type == u"receipt"_s || type == u"test"_s;
}

// Null and NaN give the default, other kinds than numbers throw, and the rest is limited to 8 to
// 72: 100 becomes 72, 3 becomes 8 and 36.9 becomes 36.
int ArabicRasterRenderer::baseFontSize(const Json &payload)
{
    const Json &value = jsonMember(payload, "arabic_font_size");
    if (value.is_null())
        return kDefaultBaseSize;
    if (!value.is_number())
        throw InvalidDataError(u"Arabic ticket: arabic_font_size is not a number"_s);
    const double size = value.get<double>();
    // NaN passes through `std::clamp` unchanged, and converting it to int is undefined, so it has
    // to leave here.
    if (std::isnan(size))
        return kDefaultBaseSize;
    // Clamped before the cut to an integer, so no huge value is ever converted.
    return static_cast<int>(std::clamp(size, double(kMinBaseSize), double(kMaxBaseSize)));
}

// Cuts a text at its newlines, trims each piece and drops blank ones: "a\n\n b " gives "a" and
// "b". An empty result is how `_receiptRows` knows to print its default footer.
QStringList ArabicRasterRenderer::_textLines(const Json &value)
{
    QStringList lines;
    const QString text = ticketValueText(value);
    if (text.trimmed().isEmpty())
        return lines;
    for (const QString &piece : text.split(u'\n')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// Decodes base64 into bytes that go to the printer as they are, so the logo must already be
// printer commands, not an image file. Anything that is not a string, or does not decode, gives an
// empty result and the ticket prints without a logo.
QByteArray ArabicRasterRenderer::_raster(const Json &value)
{
    if (!value.is_string())
        return {};
    // Strict decoding: the default mode skips characters outside the alphabet and would return
    // bytes for a damaged string.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(value.get<std::string>()),
        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// Builds the rows from top to bottom, with separators between the blocks. Empty fields leave no
// row, but the date, the total and the paid state are added for every receipt.
std::vector<ArabicRow> ArabicRasterRenderer::_receiptRows(const Json &payload)
{
    const int baseSize = baseFontSize(payload);
    const Json &restaurant = jsonSection(payload, "restaurant");
    const Json &order = jsonSection(payload, "order");
    const QString currency = ticketValueText(jsonMember(restaurant, "currency"));
    std::vector<ArabicRow> rows;

    addNameRow(rows, ticketTrimmedText(restaurant, "name"), baseSize);
    if (const QString description = ticketTrimmedText(restaurant, "description"); !description.isEmpty())
        rows.push_back(textRow(description));
    for (const QString &line : _textLines(jsonMember(payload, "header")))
        rows.push_back(textRow(line));
    addPrefixed(rows, kAddressPrefix, ticketTrimmedText(restaurant, "address"));
    addPrefixed(rows, kPhonePrefix, ticketTrimmedText(restaurant, "phone"));
    rows.push_back(ArabicRow::separatorRow());

    addPrefixed(rows, kReferencePrefix, ticketTrimmedText(order, "reference"));
    addPrefixed(rows, kTablePrefix, ticketTrimmedText(order, "table"));
    addPrefixed(rows, kWaiterPrefix, ticketTrimmedText(order, "waiter"));
    addPrefixed(rows, kModePrefix, ticketTrimmedText(order, "mode"));
    rows.push_back(textRow(kDatePrefix + ticketDateText(jsonMember(order, "created_at"))));

    const bool delivery = isTrue(jsonMember(order, "is_delivery"));
    const QString customer = ticketTrimmedText(order, "customer_name");
    const QString phone = ticketTrimmedText(order, "phone");
    const QString address = ticketTrimmedText(order, "address");
    // The customer block needs one of the two flags and at least one detail, so its title does not
    // stand alone. With both flags set, the delivery title wins.
    if ((delivery || isTrue(jsonMember(order, "is_pickup")))
        && (!customer.isEmpty() || !phone.isEmpty() || !address.isEmpty())) {
        rows.push_back(ArabicRow::separatorRow());
        rows.push_back(textRow(delivery ? kDeliveryTitle : kPickupTitle, true));
        addPrefixed(rows, kCustomerPrefix, customer);
        addPrefixed(rows, kPhonePrefix, phone);
        addPrefixed(rows, kAddressPrefix, address);
    }
    rows.push_back(ArabicRow::separatorRow());

    // Stands in for an entry that is not an object, which then prints with quantity 1 and no
    // amount. Both choices below are lvalues, so `item` refers to one of them without a copy.
    static const Json emptyItem = Json::object();
    for (const Json &entry : listField(order, "items", "items")) {
        const Json &item = entry.is_object() ? entry : emptyItem;
        const Json &quantity = jsonMember(item, "quantity");
        ArabicRow row = textRow((quantity.is_null() ? u"1"_s : ticketValueText(quantity)) + u" x "_s
                                + ticketValueText(jsonMember(item, "name")));
        // Without a line total the amount stays unset, and the layout gives the name the full
        // width of the row.
        if (const Json &lineTotal = jsonMember(item, "line_total"); !lineTotal.is_null())
            row.amount = ticketMoneyText(lineTotal, currency);
        rows.push_back(std::move(row));
        QStringList options;
        for (const Json &option : listField(item, "options", "options")) {
            const QString text = ticketValueText(option).trimmed();
            if (!text.isEmpty())
                options.append(text);
        }
        if (!options.isEmpty())
            rows.push_back(textRow(u"+ "_s + options.join(u", "_s)));
    }
    rows.push_back(ArabicRow::separatorRow());

    ArabicRow total = textRow(kTotal, true);
    const Json &totalValue = jsonMember(order, "total");
    // Unlike a dish, the total row keeps its amount column when the value is null, showing a dash.
    total.amount = totalValue.is_null() ? u"-"_s : ticketMoneyText(totalValue, currency);
    rows.push_back(std::move(total));
    if (isTrue(jsonMember(order, "paid"))) {
        const Json &method = jsonMember(order, "payment_method");
        rows.push_back(textRow(kPaidOpen + (method.is_null() ? u"-"_s : ticketValueText(method))
                               + u')'));
    } else {
        rows.push_back(textRow(kNotPaid));
    }
    addPrefixed(rows, kNotePrefix, ticketTrimmedText(order, "note"));
    if (const QString warning = ticketTrimmedText(order, "lines_warning"); !warning.isEmpty())
        rows.push_back(textRow(warning, true));
    if (const Json &copy = jsonMember(order, "copy_number"); !copy.is_null())
        rows.push_back(textRow(u"Impression n°"_s + copyNumberText(copy)));
    rows.push_back(ArabicRow::separatorRow());

    const QStringList footer = _textLines(jsonMember(payload, "footer"));
    if (footer.isEmpty())
        rows.push_back(textRow(kDefaultFooter));
    for (const QString &line : footer)
        rows.push_back(textRow(line));
    return rows;
}

std::vector<ArabicRow> ArabicRasterRenderer::_testRows(const Json &payload, const QDateTime &localNow)
{
    const int baseSize = baseFontSize(payload);
    const Json &restaurant = jsonSection(payload, "restaurant");
    std::vector<ArabicRow> rows;
    addNameRow(rows, ticketTrimmedText(restaurant, "name"), baseSize);
    for (const QString &line : _textLines(jsonMember(payload, "header")))
        rows.push_back(textRow(line));
    const QString message = ticketTrimmedText(payload, "message");
    rows.push_back(textRow(message.isEmpty() ? kDefaultTestMessage : message));
    rows.push_back(textRow(kDatePrefix + ticketDateText(localNow)));
    rows.push_back(ArabicRow::separatorRow());
    rows.push_back(textRow(kTestAlignmentLine, true));
    rows.push_back(ArabicRow::separatorRow());
    for (const QString &line : _textLines(jsonMember(payload, "footer")))
        rows.push_back(textRow(line));
    return rows;
}

// Lays the rows out one under another: each `top` is the sum of the heights before it, so rows
// touch without gaps or overlap. `_slices` and the painting rely on that.
std::vector<ArabicLaidOutRow> ArabicRasterRenderer::_layoutRows(const std::vector<ArabicRow> &rows,
                                                                int baseSize, int width)
{
    std::vector<ArabicLaidOutRow> laidOut;
    laidOut.reserve(rows.size());
    ArabicRowLayoutCache &cache = ArabicRowLayoutCache::ofThisThread();
    int y = 0;
    for (const ArabicRow &row : rows) {
        ArabicLaidOutRow out;
        out.top = y;
        if (row.separator) {
            out.separator = true;
            out.height = kRuleHeight;
        } else {
            const double size = row.fontSize.value_or(baseSize);
            // The text's width depends on the amount's, so the amount is laid out first and the
            // text once, at the width it keeps.
            int textWidth = width;
            if (row.amount && !row.amount->isEmpty()) {
                ArabicLaidOutAmount amount = cache.amount(*row.amount, size, row.bold, width);
                out.amountWidth = amount.width;
                const int gap = arabicCeilPixels(kAmountGap * size);
                // At width 576 and size 36, an amount 100 dots wide leaves the text 576 - 100 - 27
                // = 449 dots. A very wide amount still leaves two font sizes, 72 here. The inner
                // `std::min` keeps the lower bound from passing `width`, as `std::clamp` requires.
                textWidth = std::clamp(width - out.amountWidth - gap, std::min(arabicCeilPixels(2 * size), width), width);
                out.amountParagraph = std::move(amount.paragraph);
            }
            ArabicLaidOutText text = cache.text(row.text, size, row.bold, textWidth);
            out.paragraph = std::move(text.paragraph);
            out.parts = std::move(text.parts);
            out.glyphs = std::move(text.glyphs);
            // The cache falls back to a whole paragraph when it has no parts, so `front()` is
            // valid here. Remembered glyphs come in addition to these, which is why the height can
            // still be measured from them.
            const ArabicParagraph &shown = out.paragraph ? *out.paragraph : *out.parts.front().paragraph;
            const double height = std::max(shown.height(),
                                           out.amountParagraph ? out.amountParagraph->height() : 0.0);
            // Rounded up so that the next row starts on a whole dot below this one.
            out.height = arabicCeilPixels(height);
        }
        y += out.height;
        laidOut.push_back(std::move(out));
    }
    return laidOut;
}

// Cuts at 2048 dots, then moves the cut down to the bottom of a row that crosses it: a row at 2030
// that is 50 high ends the slice at 2080, where the next one starts. So a slice can be taller than
// kMaxSliceHeight.
std::vector<std::pair<int, int>>
ArabicRasterRenderer::_slices(const std::vector<ArabicLaidOutRow> &rows, int pictureHeight)
{
    std::vector<std::pair<int, int>> slices;
    int start = 0;
    while (start < pictureHeight) {
        int end = std::min(start + kMaxSliceHeight, pictureHeight);
        for (const ArabicLaidOutRow &row : rows) {
            if (row.top < end && row.top + row.height > end) {
                end = row.top + row.height;
                // Rows do not overlap, so no second row can cross the same cut.
                break;
            }
        }
        slices.emplace_back(start, end);
        start = end;
    }
    return slices;
}

QByteArray ArabicRasterRenderer::_arabicRaster(const std::vector<ArabicRow> &rows, int baseSize,
                                               int width)
{
    if (rows.empty() || width < 1)
        return {};
    if (width > kMaxDots)
        throw InvalidDataError(u"Arabic ticket: printer width of %1 dots is out of range"_s.arg(width));
    const std::vector<ArabicLaidOutRow> laidOut = _layoutRows(rows, baseSize, width);
    // Rows are stacked in order, so the bottom of the last one is the height of the picture.
    const int pictureHeight = laidOut.back().top + laidOut.back().height;
    QByteArray blocks;
    for (const auto &[start, end] : _slices(laidOut, pictureHeight)) {
        const int height = std::clamp(end - start, 1, kMaxSliceHeightHard);
        QImage image = _sliceImage(width, height);
        if (image.isNull())
            continue;
        {
            // The inner scope ends the painter before the image's pixels are read below.
            QPainter painter(&image);
            painter.setPen(Qt::black);
            for (const ArabicLaidOutRow &row : laidOut) {
                // Both ranges exclude their end, so a row that only touches the slice's edge
                // belongs to the neighbouring slice.
                if (row.top >= end || row.top + row.height <= start)
                    continue;
                const int offset = row.top - start;
                if (row.separator) {
                    // Two dots of rule inside a row of four, with one blank dot above and one
                    // below.
                    painter.fillRect(0, offset + 1, width, 2, Qt::black);
                    continue;
                }
                // Glyphs replace the paragraph or parts they were taken from; drawing both would
                // paint the text twice. Their positions already include each part's shift, so only
                // the row's offset is added.
                if (!row.glyphs.isEmpty()) {
                    for (const QGlyphRun &run : row.glyphs)
                        painter.drawGlyphRun(QPointF(0, offset), run);
                } else {
                    if (row.paragraph)
                        row.paragraph->draw(painter, 0, offset);
                    for (const ArabicPlacedParagraph &part : row.parts)
                        part.paragraph->draw(painter, part.x, offset + part.y);
                }
                if (row.amountParagraph)
                    row.amountParagraph->draw(painter, width - row.amountWidth, offset);
            }
        }
        blocks += _imageToRaster(image);
    }
    return blocks;
}

QImage ArabicRasterRenderer::_sliceImage(int width, int height)
{
    QImage image = arabicTicketImage(width, height);
    if (!image.isNull())
        image.fill(Qt::white);
    return image;
}

// The pixels must be four bytes each in red, green, blue, alpha order, with no padding between
// lines, because `_bitmapToRaster` computes its own line offsets.
QByteArray ArabicRasterRenderer::_imageToRaster(const QImage &image)
{
    return _bitmapToRaster(image.constBits(), image.width(), image.height());
}

// Clears the calling thread's cache only; rows laid out by `renderAsync` live on the ticket thread
// and stay.
void ArabicRasterRenderer::_forgetLaidOutRows()
{
    ArabicRowLayoutCache::ofThisThread().clear();
}

qsizetype ArabicRasterRenderer::_laidOutRowsKept()
{
    return ArabicRowLayoutCache::ofThisThread().size();
}

// Packs pixels into one raster block: eight header bytes, then the lines, each padded to a whole
// byte. A width of 577 takes 73 bytes per line.
QByteArray ArabicRasterRenderer::_bitmapToRaster(const uchar *rgba, int width, int height)
{
    const int bytesPerRow = (width + 7) / 8;
    QByteArray block;
    block.reserve(8 + qsizetype(bytesPerRow) * height);
    block.append(char(29)).append(char(118)).append(char(48)).append(char(0));
    block.append(char(bytesPerRow % 256)).append(char(bytesPerRow / 256 % 256));
    // Sizes go low byte first: a height of 2080 is sent as 32 and 8.
    block.append(char(height % 256)).append(char(height / 256 % 256));
    // Starts all white, so the loop only sets black dots and the padding bits stay blank.
    QByteArray data(qsizetype(bytesPerRow) * height, '\0');
    for (int y = 0; y < height; ++y) {
        const uchar *pixel = rgba + qsizetype(y) * width * 4;
        char *out = data.data() + qsizetype(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, pixel += 4) {
            // Integer luma: the floating form would turn grey 128 black.
            const int luma = 299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2];
            if (pixel[3] > 128 && luma < 128000)
                out[x / 8] = char(uchar(out[x / 8]) | (0x80 >> (x % 8)));
        }
    }
    block += data;
    return block;
}

QByteArray ArabicRasterRenderer::_renderArabicDocument(const Json &payload,
                                                       const std::vector<ArabicRow> &rows,
                                                       int baseSize, int dots)
{
    // Resets the printer, then centres what follows, which is the logo.
    QByteArray job("\x1b\x40\x1b\x61\x01", 5);
    if (const QByteArray logo = _raster(jsonMember(payload, "logo")); !logo.isEmpty())
        job += logo + '\n';
    // Aligned right after the logo, for the ticket picture.
    job.append("\x1b\x61\x02", 3);
    job += _arabicRaster(rows, baseSize, dots);
    // Feeds and cuts. The length is given because the command ends in a zero byte, which a plain C
    // string would lose.
    job.append("\n\n\x1d\x56\x42\x00", 6);
    return job;
}

// The clock is read only for a test ticket; a receipt prints the order's own date. Errors from a
// field of the wrong kind reach the caller before any bytes are returned.
QByteArray ArabicRasterRenderer::render(const Json &payload, int dots, const Clock &clock)
{
    const int baseSize = baseFontSize(payload);
    const std::vector<ArabicRow> rows = ticketValueText(jsonMember(payload, "type")) == u"test"_s
        ? _testRows(payload, clock.nowLocal())
        : _receiptRows(payload);
    QByteArray job = _renderArabicDocument(payload, rows, baseSize, dots);
    // The drawer pulse follows the cut. It holds a zero byte in the middle, so its length is given
    // too.
    if (isTrue(jsonMember(payload, "open_drawer")))
        job.append("\x1b\x70\x00\x19\xfa", 5);
    return job;
}

namespace {

// Carries one moment to the ticket thread, so a test ticket shows when it was asked for, not when
// its turn came.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now) : _now(std::move(now)) {}
    [[nodiscard]] QDateTime nowUtc() const override { return _now; }

private:
    QDateTime _now;
};

struct RenderOutcome
{
    QByteArray bytes;
    // Null when rendering succeeded; otherwise `bytes` is empty.
    std::exception_ptr error;
};

} // namespace

QCoro::Task<QByteArray> ArabicRasterRenderer::renderAsync(Json payload, int dots, const Clock &clock)
{
    const QDateTime now = clock.nowUtc();
    // The task owns its payload and holds copies of the width and time, so nothing in it refers to
    // the caller's data while it waits in the queue.
    QFuture<RenderOutcome> future = QtConcurrent::run(&ticketThread(), [payload = std::move(payload), dots, now] {
        RenderOutcome result;
        try {
            result.bytes = render(payload, dots, FixedClock(now));
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    RenderOutcome outcome = co_await std::move(future);
    // Thrown again in the awaiting coroutine, so callers handle the same exceptions as with
    // `render`.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.bytes;
}
