#include "printing/arabic_raster_renderer.h"

#include "core/errors.h"
#include "printing/arabic_line_text.h"
#include "printing/arabic_paragraph.h"
#include "printing/ticket_value_text.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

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
constexpr double kAmountGap = 0.75;

bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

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
    row.fontSize = baseSize * kNameScale;
    rows.push_back(std::move(row));
}

QString copyNumberText(const Json &value)
{
    if (value.is_number_integer())
        return ticketValueText(value);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
    }
    throw InvalidDataError(u"Arabic ticket: copy_number is not a number"_s);
}

// The tolerance keeps float noise (1.3 x 20 = 26.000000000000004) from adding a pixel row.
int ceilPixels(double value) { return static_cast<int>(std::ceil(value - 1e-9)); }

// What the layout of one part of a row depends on: its text (the row's text or its amount), size,
// weight and width.
struct ParagraphKey
{
    QString text;
    double size = 0;
    bool bold = false;
    int width = 0;
    bool leftToRight = false; // a part read left to right

    bool operator==(const ParagraphKey &) const = default;
};

size_t qHash(const ParagraphKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.size, key.bold, key.width, key.leftToRight);
}

struct LaidOutAmount
{
    std::shared_ptr<const ArabicParagraph> paragraph;
    int width = 0;
};

// A row's text laid out: one paragraph, or its parts placed side by side.
struct LaidOutText
{
    std::shared_ptr<const ArabicParagraph> paragraph;
    std::vector<ArabicPlacedParagraph> parts;
    // Its glyphs in their places, one run per font, gathered when the row comes back: drawing a row
    // of many parts part by part costs more than drawing it whole.
    QList<QGlyphRun> glyphs;
};

// The glyphs of a laid-out text where they are drawn, those of each font in one run.
QList<QGlyphRun> gatheredGlyphs(const LaidOutText &text)
{
    return text.paragraph ? text.paragraph->glyphRuns() : ArabicRasterRenderer::_partGlyphs(text.parts);
}

// A part is laid out right-aligned at this width whatever the row's width, so that one layout
// serves every row that holds it; it is drawn shifted to its place.
constexpr int kPartLayoutWidth = ArabicRasterRenderer::kMaxDots;

constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);

bool isRightToLeftLetter(QChar c)
{
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirNSM;
}

// What a word inside a left-to-right isolate may hold for the word to read the same on its own:
// Latin letters, digits and the punctuation of data; brackets would look for a partner beyond it.
bool isIsolatedDataCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c.isLetter() && c.script() == QChar::Script_Latin)
        || QStringView(u"-/:.,+°#'&_%").contains(c);
}

// A right-to-left word, or a label's colon: nothing in it takes its direction from a neighbour.
bool isRightToLeftWord(QStringView word)
{
    if (word == u":")
        return true;
    return !word.isEmpty() && word.front().direction() != QChar::DirNSM
        && std::all_of(word.begin(), word.end(), isRightToLeftLetter);
}

// The words of an isolate's content between single blanks, a word cut after each hyphen that a
// letter or digit follows ("T1A2B-" and "17"): the ticket's fonts take the hyphen from a font of
// its own, so the text engine shapes what follows it apart anyway. Empty when the content holds
// anything else.
QList<QStringView> isolatedWords(QStringView content)
{
    QList<QStringView> words;
    for (QStringView word : content.tokenize(u' ')) {
        if (word.isEmpty() || !std::all_of(word.begin(), word.end(), isIsolatedDataCharacter))
            return {};
        for (qsizetype hyphen = word.indexOf(u'-'); hyphen >= 0 && hyphen + 1 < word.size();
             hyphen = word.indexOf(u'-', hyphen + 1)) {
            if (word.at(hyphen + 1).isLetterOrNumber()) {
                words.append(word.first(hyphen + 1));
                word = word.sliced(hyphen + 1);
                hyphen = -1;
            }
        }
        words.append(word);
    }
    return words;
}

// Parts of a row placed side by side: a right-to-left word, or the words of a left-to-right isolate.
struct PartGroup
{
    QStringList texts;
    bool leftToRight = false;
};

// The parts of a row's text that read the same laid out on their own, in groups from the right
// edge: a right-to-left word with the blank that follows it, a label's colon, or a left-to-right
// isolate (a dish's quantity, a French dish, a reference or a date) whose words, each with the blank
// that follows it, are laid out left to right on their own. Empty for any other text: digits,
// punctuation or Latin words outside an isolate take their order from their neighbours.
std::vector<PartGroup> independentParts(const QString &prepared)
{
    std::vector<PartGroup> groups;
    qsizetype start = 0;
    while (start < prepared.size()) {
        if (prepared.at(start) == kLeftToRightIsolate) {
            const qsizetype close = prepared.indexOf(kPopDirectionalIsolate, start);
            if (close < 0)
                return {};
            const QStringView content = QStringView(prepared).sliced(start + 1, close - start - 1);
            const QList<QStringView> words = isolatedWords(content);
            if (words.isEmpty())
                return {};
            PartGroup group{{}, true};
            for (const QStringView word : words) {
                // The blank that follows the word, if any, goes with it.
                const qsizetype end = word.data() - content.data() + word.size();
                group.texts.append(content.first(end < content.size() && content.at(end) == u' ' ? end + 1 : end)
                                       .sliced(word.data() - content.data())
                                       .toString());
            }
            groups.push_back(std::move(group));
            start = close + 1;
            if (start == prepared.size())
                break;
            // The blank after an isolate stays outside it, a part of its own.
            if (prepared.at(start) != u' ' || start + 1 == prepared.size())
                return {};
            groups.push_back({{u" "_s}});
            ++start;
            continue;
        }
        qsizetype end = prepared.indexOf(u' ', start);
        const bool last = end < 0;
        if (last)
            end = prepared.size();
        if (!isRightToLeftWord(QStringView(prepared).sliced(start, end - start)) || end + 1 == prepared.size())
            return {};
        groups.push_back({{prepared.sliced(start, end - start + (last ? 0 : 1))}});
        start = end + 1;
    }
    return groups;
}

// Laid-out texts kept for later tickets, up to a bound; emptied when full: a day's rows are far
// fewer, so this is rare and keeps the rule simple.
template<typename Key, typename Value>
class KeptLayouts
{
public:
    static constexpr qsizetype kMaxEntries = 256;

    [[nodiscard]] Value *find(const Key &key)
    {
        const auto found = _entries.find(key);
        return found == _entries.end() ? nullptr : &*found;
    }

    const Value &keep(Key key, Value value)
    {
        if (_entries.size() >= kMaxEntries)
            _entries.clear();
        return *_entries.insert(std::move(key), std::move(value));
    }

    void clear() { _entries.clear(); }
    [[nodiscard]] qsizetype size() const { return _entries.size(); }

private:
    QHash<Key, Value> _entries;
};

// The texts and amounts of rows laid out for earlier tickets, and the fonts they were laid out in.
// A restaurant's tickets repeat most of their rows (its name, address and fixed texts, its dishes at
// their usual quantities and prices) and far more of their amounts, and shaping text is most of the
// work of laying a ticket out; a font resolves the fonts of each script once. The text engine's
// objects belong to the thread that made them, so each thread keeps its own; tickets are drawn on
// one thread that lasts as long as the program (ticketThread). Nothing here is ever freed: at exit
// it would be torn down after the text engine it belongs to.
class LaidOutRows
{
public:
    // Longer rows are rare (a long note or name) and would hold the most memory.
    static constexpr qsizetype kMaxCharacters = 200;

    static LaidOutRows &ofThisThread()
    {
        thread_local LaidOutRows *rows = new LaidOutRows;
        return *rows;
    }

    // The amount laid out at the row's width, taken again when known.
    LaidOutAmount amount(const QString &amount, double size, bool bold, int width)
    {
        ParagraphKey key{amount, size, bold, width};
        if (const LaidOutAmount *known = _amounts.find(key))
            return *known;
        LaidOutAmount laidOut;
        laidOut.paragraph = std::make_shared<ArabicParagraph>(withBreakOpportunities(boundedRowText(amount)),
                                                              Qt::AlignLeft, Qt::LeftToRight, font(size, bold),
                                                              size, width);
        laidOut.width = ceilPixels(laidOut.paragraph->maxIntrinsicWidth());
        if (amount.size() <= kMaxCharacters)
            _amounts.keep(std::move(key), laidOut);
        return laidOut;
    }

    // The row's text laid out right to left at the width its amount leaves, taken again when known
    // (the total's label comes back beside every total).
    LaidOutText text(const QString &text, double size, bool bold, int width)
    {
        ParagraphKey key{text, size, bold, width};
        if (auto *known = _texts.find(key)) {
            if (known->glyphs.isEmpty())
                known->glyphs = gatheredGlyphs(*known);
            return *known;
        }
        const QString prepared = withBreakOpportunities(isolateLeftToRightRuns(boundedRowText(text)));
        LaidOutText laidOut = textInParts(prepared, size, bold, width);
        if (laidOut.parts.empty())
            laidOut.paragraph = rightToLeft(prepared, size, bold, width);
        if (text.size() <= kMaxCharacters)
            _texts.keep(std::move(key), laidOut);
        return laidOut;
    }

    const QFont &font(double size, bool bold) { return _fonts.font(size, bold); }

    void clear()
    {
        _amounts.clear();
        _texts.clear();
        _parts.clear();
    }
    // The rows' texts kept; their amounts and parts are kept beside them.
    [[nodiscard]] qsizetype size() const { return _texts.size(); }

private:
    std::shared_ptr<const ArabicParagraph> rightToLeft(const QString &prepared, double size, bool bold, double width)
    {
        return std::make_shared<const ArabicParagraph>(prepared, Qt::AlignRight, Qt::RightToLeft, font(size, bold),
                                                       size, width);
    }

    // A ticket's new rows are mostly dishes, whose names are new arrangements of words seen before
    // ("طاجين بالزيتون", "Tajine aux olives") after a quantity, and labelled values ("المرجع : ⁦T1A2B-17⁩")
    // whose value is new and whose label is not. A text that holds on one line and splits into parts
    // that read the same on their own (independentParts) is laid out part by part, each part kept and
    // shared by every row that holds it, and the parts placed from the right edge one group after
    // another, the words of an isolate from its left. The glyphs land where the whole row would put
    // them: the text engine shapes an isolate and each run of one font as runs of their own anyway, no
    // letter joins across a blank and the ticket's fonts apply no rule across one, and a line's glyphs
    // advance by whole steps of its fixed-point unit, so the sums come out the same. Each part sits on
    // the baseline the row's tallest font gives the whole row. A row near its width's end is laid out
    // whole. Empty when laid out whole.
    LaidOutText textInParts(const QString &prepared, double size, bool bold, int width)
    {
        const std::vector<PartGroup> groups = independentParts(prepared);
        if (groups.empty())
            return {};
        LaidOutText laidOut;
        // Every part's line would be as high as the whole row's: the row's ascent and descent are
        // those of its tallest font, and each part's glyphs are moved down onto that baseline.
        double ascent = 0;
        double descent = 0;
        double right = width;
        for (const PartGroup &texts : groups) {
            std::vector<std::shared_ptr<const ArabicParagraph>> group;
            double groupWidth = 0;
            for (const QString &text : texts.texts) {
                std::shared_ptr<const ArabicParagraph> part = this->part(text, size, bold, texts.leftToRight);
                if (part->lineCount() != 1
                    || ArabicParagraph::firstLineBaseline(part->firstLineAscent(), part->firstLineDescent(), size)
                        != part->firstLineBaseline())
                    return {};
                ascent = std::max(ascent, part->firstLineAscent());
                descent = std::max(descent, part->firstLineDescent());
                groupWidth += partWidth(*part, texts.leftToRight);
                group.push_back(std::move(part));
            }
            // A left-to-right part is laid out from its left edge, a right-to-left one up to its right.
            double partLeft = right - groupWidth;
            for (std::shared_ptr<const ArabicParagraph> &part : group) {
                const double width = partWidth(*part, texts.leftToRight);
                const double x = texts.leftToRight ? partLeft : partLeft + width - kPartLayoutWidth;
                laidOut.parts.push_back({std::move(part), x});
                partLeft += width;
            }
            right -= groupWidth;
            if (right < size)
                return {};
        }
        const double baseline = ArabicParagraph::firstLineBaseline(ascent, descent, size);
        for (ArabicPlacedParagraph &part : laidOut.parts)
            part.y = baseline - part.paragraph->firstLineBaseline();
        return laidOut;
    }

    // The room a part takes on its line. Inside an isolate the next word, or the isolate's closing
    // mark, starts where the glyphs' advances end, even after a glyph that overhangs them ("f").
    static double partWidth(const ArabicParagraph &part, bool leftToRight)
    {
        return leftToRight ? part.firstLineAdvance() : part.maxIntrinsicWidth();
    }

    std::shared_ptr<const ArabicParagraph> part(const QString &text, double size, bool bold, bool leftToRight)
    {
        ParagraphKey key{text, size, bold, kPartLayoutWidth, leftToRight};
        if (const auto *known = _parts.find(key))
            return *known;
        auto part = leftToRight ? std::make_shared<const ArabicParagraph>(key.text, Qt::AlignLeft, Qt::LeftToRight,
                                                                          font(size, bold), size, kPartLayoutWidth)
                                : rightToLeft(key.text, size, bold, kPartLayoutWidth);
        return _parts.keep(std::move(key), std::move(part));
    }

    KeptLayouts<ParagraphKey, LaidOutAmount> _amounts;
    KeptLayouts<ParagraphKey, LaidOutText> _texts;
    KeptLayouts<ParagraphKey, std::shared_ptr<const ArabicParagraph>> _parts;
    ArabicTicketFonts _fonts;
};

// Tickets are drawn one after another on a thread of their own that stays for the life of the
// program, so the rows laid out for earlier tickets stay usable (LaidOutRows). Never destroyed, for
// the same reason as those rows.
QThreadPool &ticketThread()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(1);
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

int ArabicRasterRenderer::baseFontSize(const Json &payload)
{
    const Json &value = jsonMember(payload, "arabic_font_size");
    if (value.is_null())
        return kDefaultBaseSize;
    if (!value.is_number())
        throw InvalidDataError(u"Arabic ticket: arabic_font_size is not a number"_s);
    const double size = value.get<double>();
    if (std::isnan(size))
        return kDefaultBaseSize;
    // Clamped before the cut to an integer, so no huge value is ever converted.
    return static_cast<int>(std::clamp(size, double(kMinBaseSize), double(kMaxBaseSize)));
}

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

QByteArray ArabicRasterRenderer::_raster(const Json &value)
{
    if (!value.is_string())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(value.get<std::string>()),
        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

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
    if ((delivery || isTrue(jsonMember(order, "is_pickup")))
        && (!customer.isEmpty() || !phone.isEmpty() || !address.isEmpty())) {
        rows.push_back(ArabicRow::separatorRow());
        rows.push_back(textRow(delivery ? kDeliveryTitle : kPickupTitle, true));
        addPrefixed(rows, kCustomerPrefix, customer);
        addPrefixed(rows, kPhonePrefix, phone);
        addPrefixed(rows, kAddressPrefix, address);
    }
    rows.push_back(ArabicRow::separatorRow());

    static const Json emptyItem = Json::object();
    for (const Json &entry : listField(order, "items", "items")) {
        const Json &item = entry.is_object() ? entry : emptyItem;
        const Json &quantity = jsonMember(item, "quantity");
        ArabicRow row = textRow((quantity.is_null() ? u"1"_s : ticketValueText(quantity)) + u" x "_s
                                + ticketValueText(jsonMember(item, "name")));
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

std::vector<ArabicLaidOutRow> ArabicRasterRenderer::_layoutRows(const std::vector<ArabicRow> &rows,
                                                                int baseSize, int width)
{
    std::vector<ArabicLaidOutRow> laidOut;
    laidOut.reserve(rows.size());
    LaidOutRows &cache = LaidOutRows::ofThisThread();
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
                LaidOutAmount amount = cache.amount(*row.amount, size, row.bold, width);
                out.amountWidth = amount.width;
                const int gap = ceilPixels(kAmountGap * size);
                textWidth = std::clamp(width - out.amountWidth - gap, std::min(ceilPixels(2 * size), width), width);
                out.amountParagraph = std::move(amount.paragraph);
            }
            LaidOutText text = cache.text(row.text, size, row.bold, textWidth);
            out.paragraph = std::move(text.paragraph);
            out.parts = std::move(text.parts);
            out.glyphs = std::move(text.glyphs);
            const ArabicParagraph &shown = out.paragraph ? *out.paragraph : *out.parts.front().paragraph;
            const double height = std::max(shown.height(),
                                           out.amountParagraph ? out.amountParagraph->height() : 0.0);
            out.height = ceilPixels(height);
        }
        y += out.height;
        laidOut.push_back(std::move(out));
    }
    return laidOut;
}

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
    const int pictureHeight = laidOut.back().top + laidOut.back().height;
    QByteArray blocks;
    for (const auto &[start, end] : _slices(laidOut, pictureHeight)) {
        const int height = std::clamp(end - start, 1, kMaxSliceHeightHard);
        QImage image = _sliceImage(width, height);
        if (image.isNull())
            continue;
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            for (const ArabicLaidOutRow &row : laidOut) {
                if (row.top >= end || row.top + row.height <= start)
                    continue;
                const int offset = row.top - start;
                if (row.separator) {
                    painter.fillRect(0, offset + 1, width, 2, Qt::black);
                    continue;
                }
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

QByteArray ArabicRasterRenderer::_imageToRaster(const QImage &image)
{
    return _bitmapToRaster(image.constBits(), image.width(), image.height());
}

void ArabicRasterRenderer::_forgetLaidOutRows()
{
    LaidOutRows::ofThisThread().clear();
}

QList<QGlyphRun> ArabicRasterRenderer::_partGlyphs(const std::vector<ArabicPlacedParagraph> &parts)
{
    QList<QGlyphRun> runs;
    for (const ArabicPlacedParagraph &part : parts) {
        for (const QGlyphRun &run : part.paragraph->glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF &position : positions)
                position += QPointF(part.x, part.y);
            const auto same = std::find_if(runs.begin(), runs.end(),
                                           [&](const QGlyphRun &kept) { return kept.rawFont() == run.rawFont(); });
            if (same == runs.end()) {
                runs.append(run);
                runs.back().setPositions(positions);
                runs.back().setBoundingRect({});
            } else {
                same->setGlyphIndexes(same->glyphIndexes() + run.glyphIndexes());
                same->setPositions(same->positions() + positions);
            }
        }
    }
    return runs;
}

qsizetype ArabicRasterRenderer::_laidOutRowsKept()
{
    return LaidOutRows::ofThisThread().size();
}

QByteArray ArabicRasterRenderer::_bitmapToRaster(const uchar *rgba, int width, int height)
{
    const int bytesPerRow = (width + 7) / 8;
    QByteArray block;
    block.reserve(8 + qsizetype(bytesPerRow) * height);
    block.append(char(29)).append(char(118)).append(char(48)).append(char(0));
    block.append(char(bytesPerRow % 256)).append(char(bytesPerRow / 256 % 256));
    block.append(char(height % 256)).append(char(height / 256 % 256));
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
    QByteArray job("\x1b\x40\x1b\x61\x01", 5);
    if (const QByteArray logo = _raster(jsonMember(payload, "logo")); !logo.isEmpty())
        job += logo + '\n';
    job.append("\x1b\x61\x02", 3);
    job += _arabicRaster(rows, baseSize, dots);
    job.append("\n\n\x1d\x56\x42\x00", 6);
    return job;
}

QByteArray ArabicRasterRenderer::render(const Json &payload, int dots, const Clock &clock)
{
    const int baseSize = baseFontSize(payload);
    const std::vector<ArabicRow> rows = ticketValueText(jsonMember(payload, "type")) == u"test"_s
        ? _testRows(payload, clock.nowLocal())
        : _receiptRows(payload);
    QByteArray job = _renderArabicDocument(payload, rows, baseSize, dots);
    if (isTrue(jsonMember(payload, "open_drawer")))
        job.append("\x1b\x70\x00\x19\xfa", 5);
    return job;
}

namespace {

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
    std::exception_ptr error;
};

} // namespace

QCoro::Task<QByteArray> ArabicRasterRenderer::renderAsync(Json payload, int dots, const Clock &clock)
{
    const QDateTime now = clock.nowUtc();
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
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.bytes;
}
