#include "ui/kit/theme.h"
#include "ui/sales/fitting_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two buttons side by side in a row of the given width, as the cart panel's hold and clear.
struct Pair
{
    QWidget row;
    FittingButton *first = new FittingButton(&row);
    FittingButton *second = new FittingButton(&row);

    Pair(int width, const QString &a, const QString &b)
    {
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(first, 1);
        layout->addWidget(second, 1);
        first->setFittedText(a);
        second->setFittedText(b);
        FittingButton::shareSize(first, second);
        row.resize(width, 60);
        row.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&row));
    }
};

} // namespace

TEST(FittingButton, NeighboursShareOneSizeNeverUnderTheSmallestText)
{
    struct Case
    {
        int width;
        QString first;
        QString second;
    };
    const QList<Case> cases{{420, u"En attente"_s, u"Vider"_s},
                            {260, u"En attente"_s, u"Vider"_s},
                            {200, u"قيد الانتظار الطويل جدا"_s, u"إفراغ"_s},
                            {600, u"Hold"_s, u"Clear"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toStdString() + " " + std::to_string(c.width));
        Pair pair(c.width, c.first, c.second);
        EXPECT_EQ(pair.first->fontSize(), pair.second->fontSize());
        EXPECT_GE(pair.first->fontSize(), Theme::detailSize);
        EXPECT_LE(pair.first->fontSize(), Theme::buttonSize);
        // A label too long even at the smallest size is cut, its name stays whole.
        EXPECT_EQ(pair.first->accessibleName(), c.first);
        EXPECT_LE(pair.first->fontMetrics().horizontalAdvance(pair.first->text()), pair.first->width());
    }

    // Alone again, the short label takes its full size back.
    Pair pair(200, u"En attente prolongée"_s, u"Vider"_s);
    ASSERT_LT(pair.second->fontSize(), Theme::buttonSize);
    pair.first->hide();
    EXPECT_EQ(pair.second->fontSize(), Theme::buttonSize);
    pair.first->show();
    EXPECT_EQ(pair.second->fontSize(), pair.first->fontSize());
}

// A label that does not fit even at the smallest size takes the tight padding before it is cut: a
// schedule in another year reads whole on one line in the cart's column (260 wide, 244 inside).
// A label that fits keeps the usual padding.
TEST(FittingButton, ThePaddingGivesWayBeforeTheLabelIsCut)
{
    struct Case
    {
        QString label;
        bool tight;
    };
    const QList<Case> cases{{u"Programmée : 2027 01/01 19:45"_s, true},
                            {u"Programmée : 31/12 23:45"_s, false},
                            {u"Programmer la commande"_s, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        QWidget column;
        auto *layout = new QHBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *button = new FittingButton(&column);
        button->setIcon(QIcon(QPixmap(16, 16)));
        button->setFittedText(c.label);
        layout->addWidget(button);
        column.resize(244, 60);
        column.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
        EXPECT_EQ(button->text().toStdString(), c.label.toStdString());
        EXPECT_GE(button->fontSize(), Theme::detailSize);
        EXPECT_EQ(button->padding() < 8, c.tight);
        // What Qt draws: the outline, the padding, the icon, its 4 pixels of gap and the label.
        const int drawn = 2 + 2 * button->padding() + button->iconSize().width() + 4
                          + button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_LE(drawn, button->width());
    }
}
