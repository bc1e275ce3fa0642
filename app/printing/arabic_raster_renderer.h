#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "printing/arabic_paragraph.h"
#include "printing/arabic_row_layout_cache.h"

#include <QByteArray>
#include <QDateTime>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QFont;
class QImage;
class QPainter;
class QTextLayout;

// One row of an Arabic ticket before layout.
struct ArabicRow
{
    QString text;
    bool separator = false;
    std::optional<double> fontSize; // pixels; the ticket's base size when absent
    bool bold = false;
    std::optional<QString> amount; // printed left to right at the right edge of the row

    static const ArabicRow &separatorRow();
};

// One row after layout; the paragraphs are shared by every slice the row touches.
struct ArabicLaidOutRow
{
    bool separator = false;
    // The row's text laid out whole, drawn at the row's left; null when its parts are laid out apart.
    std::shared_ptr<const ArabicParagraph> paragraph;
    // The parts of a one-line text laid out apart: its words, a label's colon and the words of its
    // left-to-right isolates (a quantity, a French name, a reference or a date).
    std::vector<ArabicPlacedParagraph> parts;
    // What is drawn of a row laid out for an earlier ticket: its glyphs in their places, one run per
    // font; empty for a row laid out now, drawn from its paragraph or parts.
    QList<QGlyphRun> glyphs;
    std::shared_ptr<const ArabicParagraph> amountParagraph;
    int amountWidth = 0;
    int top = 0;
    int height = 0;
};

// Draws receipts and test tickets whose language is Arabic as ESC/POS raster pictures (GS v 0),
// laid out right to left. Works off the UI thread: QImage and QPainter only.
//
// The ESC/POS printer calls `handles` and then `render` or `renderAsync`; the result is the whole
// job, drawer pulse included when the payload asks for it. The helpers below are exposed for that
// printer and for tests.
class ArabicRasterRenderer final
{
public:
    static constexpr int kMaxDots = 2048;
    static constexpr int kMaxSliceHeight = 2048;
    static constexpr int kMaxSliceHeightHard = 8192;
    static constexpr int kRuleHeight = 4;

    // True for payloads whose language is "ar" and whose type is "receipt" or "test".
    [[nodiscard]] static bool handles(const Json &payload);

    // The job bytes for a receipt (any type other than "test") or a test ticket. Raises
    // InvalidDataError for a field of the wrong kind or a printer width above kMaxDots.
    [[nodiscard]] static QByteArray render(const Json &payload, int dots,
                                           const Clock &clock = SystemClock::instance());
    // The same, laid out and painted on the ticket thread, one ticket after another. The clock is
    // read before it returns.
    [[nodiscard]] static QCoro::Task<QByteArray>
    renderAsync(Json payload, int dots, const Clock &clock = SystemClock::instance());

    [[nodiscard]] static int baseFontSize(const Json &payload);
    [[nodiscard]] static std::vector<ArabicRow> _receiptRows(const Json &payload);
    [[nodiscard]] static std::vector<ArabicRow> _testRows(const Json &payload,
                                                          const QDateTime &localNow);
    [[nodiscard]] static QByteArray _renderArabicDocument(const Json &payload,
                                                          const std::vector<ArabicRow> &rows,
                                                          int baseSize, int dots);
    // A row's text or amount laid out before on this thread, at the same size, weight and width,
    // is taken again as it was.
    [[nodiscard]] static std::vector<ArabicLaidOutRow>
    _layoutRows(const std::vector<ArabicRow> &rows, int baseSize, int width);
    // Forgets the rows this thread laid out, and how many it keeps.
    static void _forgetLaidOutRows();
    [[nodiscard]] static qsizetype _laidOutRowsKept();
    // The slices of a picture of that height: each [start, end) with no row split between two.
    [[nodiscard]] static std::vector<std::pair<int, int>>
    _slices(const std::vector<ArabicLaidOutRow> &rows, int pictureHeight);
    [[nodiscard]] static QByteArray _arabicRaster(const std::vector<ArabicRow> &rows, int baseSize,
                                                  int width);
    [[nodiscard]] static QByteArray _bitmapToRaster(const uchar *rgba, int width, int height);
    // A white picture of one slice, one pixel per printer dot; null when it cannot be made.
    [[nodiscard]] static QImage _sliceImage(int width, int height);
    // One GS v 0 block from a picture made by _sliceImage.
    [[nodiscard]] static QByteArray _imageToRaster(const QImage &image);
    [[nodiscard]] static QStringList _textLines(const Json &value);
    [[nodiscard]] static QByteArray _raster(const Json &value);
};
