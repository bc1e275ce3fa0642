#include "ui/kit/plain_label.h"

#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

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
