#include "printing/arabic_row_layout_cache.h"

#include "printing/arabic_line_text.h"
#include "printing/arabic_raster_renderer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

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

// The room a part takes on its line. Inside an isolate the next word, or the isolate's closing
// mark, starts where the glyphs' advances end, even after a glyph that overhangs them ("f").
double partWidth(const ArabicParagraph &part, bool leftToRight)
{
    return leftToRight ? part.firstLineAdvance() : part.maxIntrinsicWidth();
}

} // namespace

ArabicRowLayoutCache &ArabicRowLayoutCache::ofThisThread()
{
    thread_local ArabicRowLayoutCache *cache = new ArabicRowLayoutCache;
    return *cache;
}

ArabicLaidOutAmount ArabicRowLayoutCache::amount(const QString &amount, double size, bool bold, int width)
{
    Key key{amount, size, bold, width};
    if (const ArabicLaidOutAmount *known = _amounts.find(key))
        return *known;
    ArabicLaidOutAmount laidOut;
    laidOut.paragraph = std::make_shared<ArabicParagraph>(withBreakOpportunities(boundedRowText(amount)),
                                                          Qt::AlignLeft, Qt::LeftToRight, font(size, bold), size,
                                                          width);
    laidOut.width = arabicCeilPixels(laidOut.paragraph->maxIntrinsicWidth());
    if (amount.size() <= kMaxCharacters)
        _amounts.keep(std::move(key), laidOut);
    return laidOut;
}

ArabicLaidOutText ArabicRowLayoutCache::text(const QString &text, double size, bool bold, int width)
{
    Key key{text, size, bold, width};
    if (auto *known = _texts.find(key)) {
        if (known->glyphs.isEmpty())
            known->glyphs = known->paragraph ? known->paragraph->glyphRuns() : partGlyphs(known->parts);
        return *known;
    }
    const QString prepared = withBreakOpportunities(isolateLeftToRightRuns(boundedRowText(text)));
    ArabicLaidOutText laidOut = textInParts(prepared, size, bold, width);
    if (laidOut.parts.empty())
        laidOut.paragraph = rightToLeft(prepared, size, bold, width);
    if (text.size() <= kMaxCharacters)
        _texts.keep(std::move(key), laidOut);
    return laidOut;
}

void ArabicRowLayoutCache::clear()
{
    _amounts.clear();
    _texts.clear();
    _parts.clear();
}

std::shared_ptr<const ArabicParagraph> ArabicRowLayoutCache::rightToLeft(const QString &prepared, double size,
                                                                         bool bold, double width)
{
    return std::make_shared<const ArabicParagraph>(prepared, Qt::AlignRight, Qt::RightToLeft, font(size, bold), size,
                                                   width);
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
ArabicLaidOutText ArabicRowLayoutCache::textInParts(const QString &prepared, double size, bool bold, int width)
{
    const std::vector<PartGroup> groups = independentParts(prepared);
    if (groups.empty())
        return {};
    ArabicLaidOutText laidOut;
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

std::shared_ptr<const ArabicParagraph> ArabicRowLayoutCache::part(const QString &text, double size, bool bold,
                                                                  bool leftToRight)
{
    Key key{text, size, bold, kPartLayoutWidth, leftToRight};
    if (const auto *known = _parts.find(key))
        return *known;
    auto part = leftToRight ? std::make_shared<const ArabicParagraph>(key.text, Qt::AlignLeft, Qt::LeftToRight,
                                                                      font(size, bold), size, kPartLayoutWidth)
                            : rightToLeft(key.text, size, bold, kPartLayoutWidth);
    return _parts.keep(std::move(key), std::move(part));
}

QList<QGlyphRun> ArabicRowLayoutCache::partGlyphs(const std::vector<ArabicPlacedParagraph> &parts)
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
