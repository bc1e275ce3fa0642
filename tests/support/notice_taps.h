#pragma once

#include <QSize>
#include <QString>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

class MainWindow;
class QWidget;

// A screen staff tap while a notice shows, built afresh for every tap.
struct TapScene
{
    QSize size;
    QString language;
    // Builds the screen in the window, shown and settled (a page pushed or a dialog opened), and
    // answers the part whose controls are tapped (the screen, a dialog, the cart).
    std::function<QWidget *(MainWindow &window)> open;
    // Raises the notice over what open() showed (carryPrinterNoticeOnto, say).
    std::function<void(QWidget *shown)> notice;
    // What else a tap may change, read after it and before the window (the cart's lines, once what
    // the tap started has ended); nothing by default.
    std::function<QString()> outcome;
};

// The tills' sizes where notices were met over the payment screen, the dialogs and the cart
// (1366x768, 1024x768, 800x1280), in French and in Arabic.
[[nodiscard]] const QList<std::pair<QSize, QString>> &tapSizesAndLanguages();

// One test a size and language (TEST_P over ::testing::ValuesIn(tapSizesAndLanguages())): a long
// program's parts then share them out. Names each "fr_1366x768".
using TapSizeAndLanguage = std::pair<QSize, QString>;
[[nodiscard]] std::string tapSizeAndLanguageName(const ::testing::TestParamInfo<TapSizeAndLanguage> &info);

// Taps the centre of every control of the scene's part as a finger does, once in a scene without
// the notice and once in a scene with it, each tap in a scene of its own; answers, one a line, every
// control whose tap did not do the same (what it reached, the texts, ticks and choices of the
// window, the dialogs open, the pages, the outcome), and what the notice took from the screen
// (NoticeFit: a control squeezed, pushed out of view or under something, a list with more than a
// line fewer). Answers the controls tapped through `tapped` when given.
[[nodiscard]] QStringList tapsTheNoticeChanges(const TapScene &scene, int *tapped = nullptr);

// For EXPECT_TRUE: every tap of the scene does under the notice what it does without it, and at
// least `controls` controls were tapped (the screen was found).
[[nodiscard]] ::testing::AssertionResult tapsDoTheSameUnderTheNotice(const TapScene &scene, int controls);
