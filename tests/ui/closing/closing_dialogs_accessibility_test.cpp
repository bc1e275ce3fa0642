#include "ui/closing/closing_dialogs.h"

#include "support/accessibility_driver.h"
#include "ui/widgets/field_keyboard.h"

#include <QLineEdit>

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// What the close-the-day dialog shows must reach a screen reader: its figures first, since the
// manager confirms the day on them.
TEST(ClosingDialogsAccessibility, CloseDayExposesItsFigures)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));

    const QStringList texts = accessibility::texts(&window);
    for (const QString &figure : {question.countLine, question.totalLine, question.splitLine, question.message})
        EXPECT_TRUE(texts.contains(figure)) << figure.toStdString() << " in " << texts.join(u" | "_s).toStdString();
    // One element states them all, as the box shows them together.
    QAccessibleInterface *figures = accessibility::findInTree(QAccessible::queryAccessibleInterface(dialog),
                                                              [&](QAccessibleInterface *candidate) {
        const QString name = candidate->text(QAccessible::Name);
        return name.contains(question.totalLine) && name.contains(question.splitLine);
    });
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
    question.cashHint = u"45,00 MAD"_s;
    question.noteLabel = u"Note de clôture (facultatif)"_s;
    question.itemsLabel = u"Imprimer les produits vendus"_s;
    question.cancelText = u"Annuler"_s;
    question.confirmText = u"Fermer ma session"_s;
    auto *dialog = new CloseSessionDialog(&window, question);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));

    // The counted cash is typed on digits with a decimal point, shown from the start.
    QWidget *keys = FieldKeyboard::keyboardOf(dialog->cashField());
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(FieldKeyboard::isTarget(dialog->cashField()));
    const auto press = [&](const QStringList &names) {
        for (const QString &name : names)
            ASSERT_TRUE(accessibility::press(accessibility::find(keys, name))) << name.toStdString();
    };
    press({u"4"_s, u"5"_s, u"."_s, u"5"_s, u"."_s});
    EXPECT_EQ(dialog->cashField()->text(), u"45.5"_s) << "a second point is refused";

    QTest::mouseClick(dialog->noteField(), Qt::LeftButton);
    ASSERT_EQ(FieldKeyboard::keyboardOf(dialog->noteField()), keys);
    press({u"o"_s, u"k"_s});
    const CloseSessionAnswer answer = dialog->answer();
    EXPECT_EQ(answer.countedCash, u"45.5"_s);
    EXPECT_EQ(answer.note, u"ok"_s);
    dialog->reject();
}
