#pragma once

#include "core/two_generation_cache.h"
#include "printing/arabic_paragraph.h"

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A part of a row's text laid out on its own, drawn x pixels (whole or not) from the row's left and
// y below its top (onto the row's baseline).
struct ArabicPlacedParagraph
{
    std::shared_ptr<const ArabicParagraph> paragraph;
    double x = 0;
    double y = 0;
};

// A row's amount laid out, and the width it takes at the row's right edge.
struct ArabicLaidOutAmount
{
    std::shared_ptr<const ArabicParagraph> paragraph;
    int width = 0;
};

// A row's text laid out: one paragraph, or its parts placed side by side.
struct ArabicLaidOutText
{
    std::shared_ptr<const ArabicParagraph> paragraph;
    std::vector<ArabicPlacedParagraph> parts;
    // Its glyphs in their places, one run per font, gathered when the row comes back: drawing a row
    // of many parts part by part costs more than drawing it whole.
    QList<QGlyphRun> glyphs;
};

// The texts and amounts of an Arabic ticket's rows laid out for earlier tickets, the words they
// were laid out from, and the fonts they were laid out in. A restaurant's tickets repeat most of
// their rows (its name, address and fixed texts, its dishes at their usual quantities and prices)
// and far more of their amounts, and shaping text is most of the work of laying a ticket out; a font
// resolves the fonts of each script once. The text engine's objects belong to the thread that made
// them, so each thread keeps its own; tickets are drawn on one thread that lasts as long as the
// program. Nothing here is ever freed: at exit it would be torn down after the text engine it
// belongs to.
class ArabicRowLayoutCache final
{
public:
    // Longer rows are rare (a long note or name) and would hold the most memory.
    static constexpr qsizetype kMaxCharacters = 200;
    // Each kind of layout (rows' texts, amounts, parts) is kept in two generations of this many: a
    // menu of a few hundred words and its dishes at their usual quantities fit in one.
    static constexpr qsizetype kGenerationSize = 512;

    static ArabicRowLayoutCache &ofThisThread();

    // The amount laid out at the row's width, taken again when known.
    [[nodiscard]] ArabicLaidOutAmount amount(const QString &amount, double size, bool bold, int width);
    // The row's text laid out right to left at the width its amount leaves, taken again when known
    // (the total's label comes back beside every total).
    [[nodiscard]] ArabicLaidOutText text(const QString &text, double size, bool bold, int width);

    void clear();
    // The rows' texts kept; their amounts and parts are kept beside them.
    [[nodiscard]] qsizetype size() const { return _texts.size(); }

    // The glyphs of a row's parts in their places, those of each font in one run.
    [[nodiscard]] static QList<QGlyphRun> partGlyphs(const std::vector<ArabicPlacedParagraph> &parts);

private:
    // What the layout of one part of a row depends on: its text (the row's text or its amount),
    // size, weight and width.
    struct Key
    {
        QString text;
        double size = 0;
        bool bold = false;
        int width = 0;
        bool leftToRight = false; // a part read left to right

        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.size, key.bold, key.width, key.leftToRight);
        }
    };

    // Laid-out texts kept for later tickets: what a restaurant prints again and again (its dishes,
    // amounts and words, its fixed texts) stays; what came once (an order's reference and date, a
    // note) leaves a generation later.
    template<typename Value>
    using Kept = TwoGenerationCache<Key, Value, kGenerationSize>;

    const QFont &font(double size, bool bold) { return _fonts.font(size, bold); }
    std::shared_ptr<const ArabicParagraph> rightToLeft(const QString &prepared, double size, bool bold,
                                                       double width);
    ArabicLaidOutText textInParts(const QString &prepared, double size, bool bold, int width);
    std::shared_ptr<const ArabicParagraph> part(const QString &text, double size, bool bold, bool leftToRight);

    Kept<ArabicLaidOutAmount> _amounts;
    Kept<ArabicLaidOutText> _texts;
    Kept<std::shared_ptr<const ArabicParagraph>> _parts;
    ArabicTicketFonts _fonts;
};
