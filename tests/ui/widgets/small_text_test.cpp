/*
 * Lays out labels and buttons with known font sizes in one window and checks which of them
 * smallTexts reports. Two texts are small enough to count; the others are large enough, hidden,
 * blank or a picture, so each shows one reason to be left out.
 */
#include "support/small_text.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The screenshot tests' text size check finds shown text under the size, and only that.
TEST(SmallText, FindsOnlyShownTextUnderTheSize)
{
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    const auto sized = [&](QWidget *widget, int px, const QString &name) {
        QFont font = widget->font();
        font.setPixelSize(px);
        widget->setFont(font);
        widget->setObjectName(name);
        layout->addWidget(widget);
        return widget;
    };
    sized(new QLabel(u"En attente"_s), 12, u"small_label"_s);
    sized(new QPushButton(u"Vider"_s), 16, u"big_button"_s);
    sized(new QPushButton(u"Relancer"_s), 13, u"small_button"_s);
    sized(new QLabel(u"exact"_s), 14, u"exact_label"_s);
    // Hidden before the window is shown: a child hidden explicitly stays so when root.show()
    // reveals the rest.
    sized(new QLabel(u"caché"_s), 10, u"hidden_label"_s)->hide();
    auto *picture = static_cast<QLabel *>(sized(new QLabel, 10, u"picture"_s));
    QPixmap pixels(8, 8);
    pixels.fill(Qt::red);
    picture->setPixmap(pixels);
    sized(new QLabel(u"   "_s), 10, u"blank_label"_s);
    root.show();

    const QStringList found = smallTexts(&root);
    ASSERT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].startsWith(u"small_label \"En attente\" is 12 px"_s)) << found[0].toStdString();
    EXPECT_TRUE(found[1].startsWith(u"small_button \"Relancer\" is 13 px"_s)) << found[1].toStdString();
    // The limit itself is allowed: the 12 px label is not under 12.
    EXPECT_EQ(smallTexts(&root, 12).size(), 0);
}
