#include "ui/kit/language_direction.h"
#include "ui/kit/theme.h"
#include "ui/sales/fitting_button.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The cart's column (260 wide, 244 inside) with one outlined button and its icon.
struct CartColumn
{
    QWidget column;
    FittingButton *button = new FittingButton(&column);
    bool exposed = false;

    explicit CartColumn(const QString &label)
    {
        auto *layout = new QHBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        button->setIcon(QIcon(QPixmap(16, 16)));
        button->setFittedText(label);
        layout->addWidget(button);
        column.resize(244, 60);
        column.show();
        exposed = QTest::qWaitForWindowExposed(&column);
    }

    // What is wrong with the label as drawn: the font the button draws with is not the size it
    // was fitted at, or the label is cut, or it runs past the button (the outline, the padding,
    // the icon and its 4 pixels of gap, then the label).
    [[nodiscard]] QString fault() const
    {
        const QFontInfo drawn(button->font());
        if (drawn.pixelSize() != button->fontSize())
            return u"drawn at %1 px, fitted at %2"_s.arg(drawn.pixelSize()).arg(button->fontSize());
        if (button->text() != button->fullText())
            return u"cut to \"%1\" at %2 px"_s.arg(button->text()).arg(button->fontSize());
        const int width = 2 + 2 * button->padding() + button->iconSize().width() + 4
                          + button->fontMetrics().horizontalAdvance(button->text());
        if (width > button->width())
            return u"%1 px drawn in %2"_s.arg(width).arg(button->width());
        return {};
    }
};

// A schedule in another year: the longest label of the column, whole only at the smallest size
// with the tight padding.
const QString kLongSchedule = u"Programmée : 2027 01/01 19:45"_s;

// As a till started in Arabic: the program's first fit is made right to left.
[[noreturn]] void fitFirstRightToLeft()
{
    LanguageDirection::apply(Qt::RightToLeft);
    const CartColumn column(kLongSchedule);
    const QString fault = column.fault();
    if (!fault.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(fault));
    std::fflush(stderr);
    std::_Exit(fault.isEmpty() ? 0 : 1);
}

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
        const CartColumn column(c.label);
        ASSERT_TRUE(column.exposed);
        FittingButton *button = column.button;
        EXPECT_EQ(button->text().toStdString(), c.label.toStdString());
        EXPECT_GE(button->fontSize(), Theme::detailSize);
        EXPECT_EQ(button->padding() < 8, c.tight);
        // What Qt draws: the outline, the padding, the icon, its 4 pixels of gap and the label.
        const int drawn = 2 + 2 * button->padding() + button->iconSize().width() + 4
                          + button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_LE(drawn, button->width());
    }
}

// The label is fitted in the font it is drawn in, whatever the direction and whichever came first
// in the program: a till started in Arabic (the first fit right to left, in a program of its own)
// cut the long schedule after the hour's first digit, one switched to Arabic did not.
TEST(FittingButton, FitsInTheFontItIsDrawnInWhicheverDirectionCameFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fitFirstRightToLeft(), testing::ExitedWithCode(0), "");

    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        LanguageDirection::apply(direction);
        for (const QString &label : {kLongSchedule, u"Programmer la commande"_s, u"إرسال إلى التحضير"_s}) {
            const CartColumn column(label);
            EXPECT_EQ(column.fault().toStdString(), "") << label.toStdString();
        }
    }
    LanguageDirection::apply(Qt::LeftToRight);
}
