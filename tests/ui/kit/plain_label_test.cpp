#include "ui/kit/plain_label.h"

#include <QColor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Qt::Alignment horizontal(const QLabel *label)
{
    return label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
}

} // namespace

// QLabel alone aligns a text by the script of the text: an Arabic dish name in a French row
// would sit on the right, a French one in an Arabic row on the left.
TEST(PlainLabel, LeadingFollowsTheLayoutDirectionWhateverTheScript)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    PlainLabel *french = PlainLabel::create(u"Tajine d'agneau"_s, &row);
    PlainLabel *arabic = PlainLabel::create(u"طاجين الدجاج"_s, &row);
    PlainLabel *centred = PlainLabel::create(u"Total"_s, &row);
    centred->setAlignment(Qt::AlignCenter);
    PlainLabel *trailing = PlainLabel::create(u"12,50"_s, &row);
    trailing->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    for (QLabel *label : {static_cast<QLabel *>(french), static_cast<QLabel *>(arabic),
                          static_cast<QLabel *>(centred), static_cast<QLabel *>(trailing)})
        layout->addWidget(label);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
    row.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(horizontal(french), left);
    EXPECT_EQ(horizontal(arabic), left);
    EXPECT_EQ(horizontal(trailing), right);
    EXPECT_EQ(horizontal(centred), Qt::AlignHCenter);

    row.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(horizontal(french), right);
    EXPECT_EQ(horizontal(arabic), right);
    EXPECT_EQ(horizontal(trailing), left);
    EXPECT_EQ(horizontal(centred), Qt::AlignHCenter);

    row.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(horizontal(arabic), left) << "and back";
}

TEST(PlainLabel, AnElidedLabelKeepsItsWholeTextAndAsksForLittleWidth)
{
    const QString text = u"Ticket de préparation · T-1041 · Cuisine chaude du rez-de-chaussée"_s;
    PlainLabel label(text);
    label.setElideMode(Qt::ElideRight);
    EXPECT_FALSE(label.wordWrap());
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(label.property("elided").toBool());
    EXPECT_LT(label.minimumSizeHint().width(), label.fontMetrics().horizontalAdvance(text) / 4);
    EXPECT_GE(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(text));
}

// Cut text ends with an ellipsis where its own line ends: on the right after a French name, even in
// an Arabic row, and on the left after an Arabic one.
TEST(PlainLabel, TheEllipsisClosesTheLineWhereItsTextReads)
{
    struct Case
    {
        const char *what;
        QString text;
        Qt::LayoutDirection row;
        bool ellipsisOnTheRight;
    };
    const Case cases[] = {
        {"French in a French row", u"Cuisine chaude — four à bois du rez-de-chaussée"_s, Qt::LeftToRight, true},
        {"French in an Arabic row", u"Cuisine chaude — four à bois du rez-de-chaussée"_s, Qt::RightToLeft, true},
        {"Arabic in an Arabic row", u"طاجين الدجاج بالليمون والزيتون المغربي الأصيل"_s, Qt::RightToLeft, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // As in the running program, where the whole application turns with the language.
        QGuiApplication::setLayoutDirection(c.row);
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        PlainLabel *label = PlainLabel::create(c.text, &row);
        label->setElideMode(Qt::ElideRight);
        label->setStyleSheet(u"color: black; background: white;"_s);
        layout->addWidget(label);
        row.resize(180, 40);
        row.show();
        const QImage image = label->grab().toImage();
        QList<int> inked;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (QColor(image.pixel(x, y)).lightness() < 128) {
                    inked << x;
                    break;
                }
            }
        }
        ASSERT_FALSE(inked.isEmpty());
        // The three dots of an ellipsis are a couple of pixels high; a letter is much taller.
        const int edge = c.ellipsisOnTheRight ? inked.last() : inked.first();
        int top = image.height();
        int bottom = -1;
        for (int x = std::max(0, edge - 1); x <= std::min(image.width() - 1, edge + 1); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (QColor(image.pixel(x, y)).lightness() < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_LE(bottom - top, 4) << "the line's end is a letter, not the ellipsis";
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// List rows show the same texts again and again as they come and go: a text is laid out once to
// be sized, in its font and setting, whichever label shows it, and sized as QLabel sizes it.
TEST(PlainLabel, ATextIsSizedOnceWhicheverLabelShowsItAndAsQLabelSizesIt)
{
    struct Case
    {
        const char *name;
        QString text;
        bool wrap;
    };
    const Case cases[] = {
        {"one line", u"845,00 MAD (sized once)"_s, false},
        {"wrapped", u"Terrasse 31 · T3F9A-1995 · CMD-199800, a name long enough to wrap (sized once)"_s, true},
        {"right to left", u"طاجين الدجاج بالزيتون (sized once)"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&c](const QString &text) {
            auto *label = PlainLabel::create(text);
            label->setWordWrap(c.wrap);
            return std::unique_ptr<PlainLabel>(label);
        };
        const auto reference = [&c](const QString &text) {
            auto label = std::make_unique<QLabel>();
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(c.wrap);
            label->setText(text);
            return label;
        };
        const auto sameAs = [](const QLabel &label, const QLabel &qlabel) {
            EXPECT_EQ(label.sizeHint(), qlabel.sizeHint());
            EXPECT_EQ(label.minimumSizeHint(), qlabel.minimumSizeHint());
            EXPECT_EQ(label.heightForWidth(120), qlabel.heightForWidth(120));
        };

        const int before = PlainLabel::measuredTexts();
        const auto first = make(c.text);
        sameAs(*first, *reference(c.text));
        const int measured = PlainLabel::measuredTexts();
        EXPECT_GT(measured, before);

        const auto second = make(c.text);
        sameAs(*second, *first);
        EXPECT_EQ(PlainLabel::measuredTexts(), measured) << "found sized";

        // Another text, another font: sized anew, still as QLabel does.
        second->setText(c.text + u" 2"_s);
        sameAs(*second, *reference(c.text + u" 2"_s));
        QFont larger = second->font();
        larger.setPixelSize(40);
        second->setFont(larger);
        auto biggerReference = reference(c.text + u" 2"_s);
        biggerReference->setFont(larger);
        sameAs(*second, *biggerReference);
        EXPECT_GT(PlainLabel::measuredTexts(), measured);
    }
}

// The sizes come from one shaping of the text rather than from QLabel's own asks: they must be
// QLabel's to the pixel, whatever the text, font, wrapping, alignment, margins and width.
TEST(PlainLabel, SizesEveryPlainTextAsQLabelDoes)
{
    const QString texts[] = {
        u"845,00 MAD"_s,
        u"Salle 13 · TLOCA-1717"_s,
        u"02:18 · 9 articles · Serveur : Youssef Alaoui"_s,
        u"Terrasse 31 · T3F9A-1995 · CMD-199800, a name long enough to wrap on a card of the list"_s,
        u"طاجين الدجاج بالزيتون والليمون المصبر"_s,
        u"Couscous royal · كسكس ملكي · 120,00 MAD"_s,
        u"Supercalifragilisticexpialidocious-without-any-blank-to-break-at"_s,
        u"x"_s,
        u"A  double  blank"_s,
        u"fi fl ffi · Ω ≈ ç ü 😀"_s,
        // Sized by QLabel itself: ends in a blank, holds a line end or a tab, or is empty.
        u"ends in a blank "_s,
        u"two\nlines"_s,
        u"a\ttab"_s,
        QString(),
    };
    struct Look
    {
        int pixelSize;
        bool bold;
        bool wrap;
        Qt::Alignment alignment;
        int margin;
        int indent;
        QMargins contents;
        int minimumWidth;
        int maximumWidth;
        bool frame;
    };
    const Look looks[] = {
        {16, true, true, Qt::AlignLeft | Qt::AlignVCenter, 0, -1, {}, 0, QWIDGETSIZE_MAX, false},
        {14, false, true, Qt::AlignRight | Qt::AlignVCenter, 0, -1, {}, 0, QWIDGETSIZE_MAX, false},
        {14, false, false, Qt::AlignLeft | Qt::AlignVCenter, 0, -1, {}, 0, QWIDGETSIZE_MAX, false},
        {18, false, false, Qt::AlignRight | Qt::AlignBottom, 3, 5, {2, 1, 4, 3}, 0, QWIDGETSIZE_MAX, false},
        {15, true, true, Qt::AlignHCenter | Qt::AlignTop, 2, -1, {6, 0, 6, 0}, 90, 400, true},
        {22, false, true, Qt::AlignLeft | Qt::AlignBottom, 0, 7, {}, 0, 260, false},
        {13, false, true, Qt::AlignRight | Qt::AlignTop, 1, -1, {}, 0, QWIDGETSIZE_MAX, true},
    };
    const int widths[] = {0, 1, 40, 97, 120, 161, 333, 640, 1083, 4000};
    for (const Look &look : looks) {
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString() + " px " + std::to_string(look.pixelSize) + " wrap "
                         + std::to_string(look.wrap) + " align " + std::to_string(int(look.alignment)));
            const auto shape = [&look, &text](QLabel &label) {
                QFont font = label.font();
                font.setPixelSize(look.pixelSize);
                font.setBold(look.bold);
                label.setFont(font);
                label.setTextFormat(Qt::PlainText);
                label.setWordWrap(look.wrap);
                label.setMargin(look.margin);
                label.setIndent(look.indent);
                label.setContentsMargins(look.contents);
                label.setMinimumWidth(look.minimumWidth);
                label.setMaximumWidth(look.maximumWidth);
                label.setFrameShape(look.frame ? QFrame::Box : QFrame::NoFrame);
                label.setText(text);
            };
            PlainLabel label;
            shape(label);
            label.setLogicalAlignment(look.alignment);
            // The stock label aligned as the plain one ends up aligned.
            QLabel reference;
            shape(reference);
            reference.setAlignment(label.alignment());
            EXPECT_EQ(label.sizeHint(), reference.sizeHint());
            EXPECT_EQ(label.minimumSizeHint(), reference.minimumSizeHint());
            for (const int width : widths)
                EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << "at " << width;
        }
    }
}
