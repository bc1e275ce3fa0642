/*
 * Opens the closing and merge dialogs over a shown window and drives them as a screen reader or a
 * finger would, through the accessibility tree and through simulated clicks and taps. Each test
 * fills a question struct, gives it to a dialog, opens that and waits until it is visible before
 * looking anything up in it. What comes back is then compared at both ends: the texts and names
 * exposed in the tree, and the fields, switches and answers the dialog itself reports. The dialogs
 * are closed with reject(), so confirming is not exercised here.
 */
#include "ui/closing/closing_dialogs.h"

#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/main_window.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"
#include "ui/widgets/field_keyboard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

// What the close-the-day dialog shows must reach a screen reader: its figures first, since the
// manager confirms the day on them.
TEST(ClosingDialogsAccessibility, CloseDayExposesItsFigures)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The texts come in already formatted, amounts included, so the test can look for the very
    // same strings. The amounts agree with each other: 45,00 + 120,00 + 0,00 = 165,00.
    CloseDayQuestion question;
    question.title = u"Clôturer la journée"_s;
    question.message = u"Clôturer la journée en cours ?"_s;
    question.countLine = u"2 talons"_s;
    question.totalLine = u"Total : 165,00 MAD"_s;
    question.splitLine = u"Espèces : 45,00 MAD · Carte : 120,00 MAD · Non payées : 0,00 MAD"_s;
    question.reportLabel = u"Imprimer le rapport"_s;
    question.itemsLabel = u"Imprimer les produits vendus"_s;
    question.cancelText = u"Annuler"_s;
    question.confirmText = u"Clôturer"_s;
    auto *dialog = new CloseDayDialog(&window, question);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));

    // The search starts at the window rather than at the dialog, so the figures must be reachable
    // from the top of the tree.
    const QStringList texts = accessibility::texts(&window);
    // QStringList::contains compares whole strings, so each line must be exposed as a text of its
    // own; being part of a longer one does not count here. EXPECT lets one run report each missing
    // line.
    for (const QString &figure : {question.countLine, question.totalLine, question.splitLine, question.message})
        EXPECT_TRUE(texts.contains(figure)) << figure.toStdString() << " in " << texts.join(u" | "_s).toStdString();
    // One element states them all, as the box shows them together.
    QAccessibleInterface *figures = accessibility::findInTree(QAccessible::queryAccessibleInterface(dialog),
                                                              [&](QAccessibleInterface *candidate) {
        // The search asks for two of the three figures and the count is checked afterwards, so a
        // missing count fails by itself instead of looking like a missing element.
        const QString name = candidate->text(QAccessible::Name);
        return name.contains(question.totalLine) && name.contains(question.splitLine);
    });
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(figures, nullptr);
    EXPECT_TRUE(figures->text(QAccessible::Name).contains(question.countLine));
    dialog->reject();
}

// A touch till has no physical keyboard: the counted cash and the note were impossible to fill.
TEST(ClosingDialogsAccessibility, CloseSessionIsFilledOnItsOwnKeysPressedThroughTheTree)
{
    QWidget window;
    window.resize(1366, 768);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    CloseSessionQuestion question;
    question.title = u"Fermer ma session"_s;
    question.message = u"Fermer votre session de travail ? Vous devrez vous reconnecter."_s;
    question.countLine = u"2 Talons"_s;
    question.totalLine = u"Total de la session : 165,00 MAD"_s;
    question.cashLabel = u"Espèces comptées en caisse"_s;
    // The hint must stay out of the field's text: the presses below start from an empty field and
    // have to give exactly "45.5".
    question.cashHint = u"45,00 MAD"_s;
    question.noteLabel = u"Note de clôture (facultatif)"_s;
    question.itemsLabel = u"Imprimer les produits vendus"_s;
    question.cancelText = u"Annuler"_s;
    question.confirmText = u"Fermer ma session"_s;
    auto *dialog = new CloseSessionDialog(&window, question);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));

    // The counted cash is typed on digits with a decimal point, shown from the start.
    QWidget *keys = FieldKeyboard::keyboardOf(dialog->cashField());
    ASSERT_NE(keys, nullptr);
    // Nothing has clicked the field yet, so the keys must already write to it when the dialog
    // opens.
    EXPECT_TRUE(FieldKeyboard::isTarget(dialog->cashField()));
    // ASSERT_TRUE returns from this lambda, not from the test: after a key that can't be pressed
    // the remaining keys are skipped, and the checks that follow still run.
    const auto press = [&](const QStringList &names) {
        for (const QString &name : names)
            ASSERT_TRUE(accessibility::press(accessibility::find(keys, name))) << name.toStdString();
    };
    // The field goes "4", "45", "45.", "45.5"; the last point would give "45.5." and must leave
    // the text as it was.
    press({u"4"_s, u"5"_s, u"."_s, u"5"_s, u"."_s});
    EXPECT_EQ(dialog->cashField()->text(), u"45.5"_s) << "a second point is refused";

    QTest::mouseClick(dialog->noteField(), Qt::LeftButton);
    // Both fields share one keyboard widget. The click on the note moves its target, and the
    // letters are looked up in that same widget afterwards.
    ASSERT_EQ(FieldKeyboard::keyboardOf(dialog->noteField()), keys);
    press({u"o"_s, u"k"_s});
    // The answer hands the cash over as the text that was typed, not as a number.
    const CloseSessionAnswer answer = dialog->answer();
    EXPECT_EQ(answer.countedCash, u"45.5"_s);
    EXPECT_EQ(answer.note, u"ok"_s);
    dialog->reject();
}

// Each switch of the closing and merge dialogs is a switch that assistive tools see as a check box
// named by its title, toggled by their action, and a tap anywhere on its line toggles it: on its
// title, on the room between the title and the switch, on the switch. The dialogs' answers follow.
TEST(ClosingDialogsAccessibility, ATapAnywhereOnASwitchLineTogglesIt)
{
    MainWindow window;
    window.resize(1366, 768);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    CloseSessionQuestion session;
    session.title = u"Fermer ma session"_s;
    session.itemsLabel = u"Imprimer les produits vendus"_s;
    session.cancelText = u"Annuler"_s;
    session.confirmText = u"Fermer ma session"_s;
    CloseDayQuestion day;
    day.title = u"Clôturer la journée"_s;
    day.reportLabel = u"Imprimer le rapport de journée"_s;
    day.itemsLabel = u"Imprimer les produits vendus"_s;
    // This switch is asked to start on while the others keep their defaults. The starting state
    // does not matter below, since each check compares the answer before and after one action.
    day.printReport = true;
    day.cancelText = u"Annuler"_s;
    day.confirmText = u"Clôturer"_s;
    MergeSessionsQuestion merge;
    merge.title = u"Fusionner les sessions"_s;
    merge.keepOpenLabel = u"Laisser la nouvelle session ouverte"_s;
    merge.cancelText = u"Annuler"_s;
    merge.confirmText = u"Fusionner la sélection"_s;

    struct Case
    {
        // A function rather than a dialog, because each case runs once per layout direction and
        // needs a new dialog each time.
        std::function<OverlayDialog *()> open;
        std::function<QAbstractButton *(OverlayDialog *)> toggle;
        QString title;
        std::function<bool(OverlayDialog *)> answer;
    };
    // The static_casts hold because each row's functions receive only the dialog its own open()
    // made. The day dialog has two rows, one per switch, so a tap that changed the wrong switch
    // would leave the expected answer unchanged.
    const Case cases[] = {
        {[&] { return new CloseSessionDialog(&window, session); },
         [](OverlayDialog *d) { return static_cast<CloseSessionDialog *>(d)->itemsSwitch(); }, session.itemsLabel,
         [](OverlayDialog *d) { return static_cast<CloseSessionDialog *>(d)->answer().showItems; }},
        {[&] { return new CloseDayDialog(&window, day); },
         [](OverlayDialog *d) { return static_cast<CloseDayDialog *>(d)->reportSwitch(); }, day.reportLabel,
         [](OverlayDialog *d) { return static_cast<CloseDayDialog *>(d)->answer().printReport; }},
        {[&] { return new CloseDayDialog(&window, day); },
         [](OverlayDialog *d) { return static_cast<CloseDayDialog *>(d)->itemsSwitch(); }, day.itemsLabel,
         [](OverlayDialog *d) { return static_cast<CloseDayDialog *>(d)->answer().showItems; }},
        {[&] { return new MergeSessionsDialog(&window, merge); },
         [](OverlayDialog *d) { return static_cast<MergeSessionsDialog *>(d)->keepOpenSwitch(); }, merge.keepOpenLabel,
         [](OverlayDialog *d) { return static_cast<MergeSessionsDialog *>(d)->keepOpenSwitch()->isChecked(); }},
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set before the dialog is made, so the dialog is laid out in this direction from the
        // start.
        window.setLayoutDirection(direction);
        for (const Case &c : cases) {
            SCOPED_TRACE(QString(c.title + (direction == Qt::LeftToRight ? u" left to right"_s : u" right to left"_s)).toStdString());
            OverlayDialog *dialog = c.open();
            dialog->open();
            ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
            // Sizes and positions are read from here on, and a tap aimed at a place from an
            // unfinished layout could miss.
            settleLayouts();
            QAbstractButton *toggle = c.toggle(dialog);
            QAccessibleInterface *named = accessibility::find(dialog, c.title, QAccessible::CheckBox);
            ASSERT_NE(named, nullptr);
            // The check box found by its title must be the switch itself, not another element that
            // happens to carry the name.
            EXPECT_EQ(named->object(), toggle);
            EXPECT_GE(toggle->width(), Theme::minimumTouchTarget);
            EXPECT_GE(toggle->height(), Theme::minimumTouchTarget);

            QLabel *title = nullptr;
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                if (label->text() == c.title)
                    title = label;
            }
            ASSERT_NE(title, nullptr);
            const QRect text = taps::placeOf(title);
            const QRect box = taps::placeOf(toggle);
            // Between the title's text and the switch, where nothing is drawn.
            const int ink = title->fontMetrics().horizontalAdvance(c.title);
            const QPoint between = direction == Qt::LeftToRight
                ? QPoint((text.left() + ink + box.left()) / 2, box.center().y())
                : QPoint((text.right() - ink + box.right()) / 2, box.center().y());
            for (const QPoint spot : {text.center(), between, box.center()}) {
                // Read again before each tap, so one tap that fails does not turn the next check
                // round.
                const bool on = c.answer(dialog);
                taps::at(&window, spot);
                EXPECT_NE(c.answer(dialog), on) << "a tap at " << spot.x() << "," << spot.y();
            }
            const bool on = c.answer(dialog);
            ASSERT_TRUE(accessibility::toggle(named));
            EXPECT_NE(c.answer(dialog), on) << "the accessible action";
            dialog->reject();
        }
    }
}
