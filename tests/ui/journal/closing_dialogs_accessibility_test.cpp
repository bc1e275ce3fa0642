/*
 * Opens the day closing dialog on a real window and reads it back through Qt's accessibility tree.
 * It first checks that each figure is found somewhere under the window, then that one element
 * inside the dialog names them together. The window must be exposed and the dialog visible before
 * the tree is read.
 */
#include "ui/journal/closing_dialogs.h"

#include "support/accessibility_driver.h"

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
    // Polls while the event loop runs, since open() returns without waiting for the user's answer.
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
    // Must be an ASSERT: the next line dereferences the pointer.
    ASSERT_NE(figures, nullptr);
    EXPECT_TRUE(figures->text(QAccessible::Name).contains(question.countLine));
    dialog->reject();
}
