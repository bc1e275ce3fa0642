#include "core/money.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/money_text.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Where the first character of needle is drawn when text is laid out as a right-to-left line.
qreal drawnAt(const QString &text, const QString &needle)
{
    QTextLayout layout(text, QFont(u"Noto Sans"_s, 16));
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    return line.cursorToX(text.indexOf(needle));
}

} // namespace

TEST(MoneyText, AnAmountInAnArabicSentenceKeepsItsCurrencyAfterItsNumber)
{
    const QString sentence = u"مجموع الجلسة : "_s;
    const QString amount = Money::format(58500, u"MAD"_s);
    // As the screens showed it before: the code drawn to the left of the number.
    EXPECT_LT(drawnAt(sentence + amount, u"MAD"_s), drawnAt(sentence + amount, u"585"_s));

    LanguageDirection::apply(Qt::RightToLeft);
    const QString isolated = moneyText(58500, u"MAD"_s);
    LanguageDirection::apply(Qt::LeftToRight);
    EXPECT_LT(drawnAt(sentence + isolated, u"585"_s), drawnAt(sentence + isolated, u"MAD"_s));
    EXPECT_EQ(moneyText(58500, u"MAD"_s), amount) << "left to right, nothing is added";
}
