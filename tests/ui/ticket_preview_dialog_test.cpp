/*
 * Opens ticket previews in a real window and checks their answer, their title, how they treat
 * markup and how the receipt lines are laid out. showTicketPreviewDialog returns a pending answer,
 * so a test starts it, acts on the open dialog and only then awaits the result. Receipts come from
 * a small JSON payload turned into HTML, with just the item's name varying. Closed dialogs may be
 * deleted later, so tests that open several flush those deletions before the next one.
 */
#include "printing/ticket_preview_html.h"
#include "support/await.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/ticket_preview_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class TicketPreviewTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
        page = new Page;
        window.navigator()->push(page);
    }

    // Looks the dialog up by type and gives null when none is open, which the tests also use to
    // see that it has gone.
    TicketPreviewDialog *dialog() const { return window.findChild<TicketPreviewDialog *>(); }
    void click(const QString &name) const
    {
        auto *button = window.findChild<QPushButton *>(name);
        // A fatal assertion in a helper returns from the helper only, so the calling test goes on
        // after a missing button.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    MainWindow window;
    Page *page = nullptr;
    const AppStrings fr = AppStrings::of(u"fr"_s);
};

QString receiptWithName(const QString &name)
{
    Json payload = Json::parse(R"({"type":"receipt","restaurant":{"name":"Chez Nous"},
        "order":{"reference":"T-7","items":[{"quantity":1,"line_total":12.5}],"total":12.5}})");
    // Setting the name through the JSON object spares it from any escaping, so quotes and tags
    // reach the HTML builder exactly as given.
    payload["order"]["items"][0]["name"] = toStd(name);
    return ticketPreviewHtml(payload, TicketPreviewLabels{});
}

} // namespace

TEST_F(TicketPreviewTest, AnswersTrueOnlyForPrint)
{
    struct Case {
        const char *what;
        std::function<void(TicketPreviewTest &)> act;
        bool expected;
    };
    // Only the print button may give true. The tap lands at (3, 3), close to the dialog's top left
    // corner and expected to be clear of the ticket. Deleting the dialog outright must still
    // settle the answer, as false, or the caller would wait for good.
    const std::vector<Case> cases = {
        {"print", [](TicketPreviewTest &t) { t.click(u"ticketPreviewPrint"_s); }, true},
        {"cancel", [](TicketPreviewTest &t) { t.click(u"ticketPreviewCancel"_s); }, false},
        {"escape", [](TicketPreviewTest &t) { QTest::keyClick(t.dialog(), Qt::Key_Escape); }, false},
        {"tap outside",
         [](TicketPreviewTest &t) { QTest::mouseClick(t.dialog(), Qt::LeftButton, {}, QPoint(3, 3)); },
         false},
        {"window closed", [](TicketPreviewTest &t) { delete t.dialog(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is not awaited yet: the dialog has to be open for the case to act on it.
        auto answer = showTicketPreviewDialog(page, receiptWithName(u"Tajine"_s), fr);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->titleLabel()->text(), u"Aperçu du ticket"_s);
        EXPECT_EQ(window.findChild<QPushButton *>(u"ticketPreviewCancel"_s)->text(), u"Annuler"_s);
        EXPECT_EQ(window.findChild<QPushButton *>(u"ticketPreviewPrint"_s)->text(),
                  u"Imprimer maintenant"_s);
        c.act(*this);
        EXPECT_EQ(await(std::move(answer)), c.expected);
        // A deferred deletion normally waits for the event loop. Sending those events here removes
        // the old dialog at once, so that the next round's lookups by type and name cannot find
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr);
    }
    // With no parent page the answer is false, and no click is needed to get it.
    EXPECT_FALSE(await(showTicketPreviewDialog(nullptr, u"<html></html>"_s, fr)));
}

TEST_F(TicketPreviewTest, MarkupFromThePayloadIsShownAsTextAndNothingIsLoaded)
{
    // Bold, image and link tags are all put in the item's name, so each would take effect if the
    // builder let it through unescaped.
    const QString name = u"<b>Pizza</b> <img src=\"http://198.51.100.7/x.png\"> <a href=\"https://evil.test\">x</a>"_s;
    auto answer = showTicketPreviewDialog(page, receiptWithName(name), fr);
    TicketPreviewView *view = window.findChild<TicketPreviewView *>(u"ticketPreviewView"_s);
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->toPlainText().contains(u"<b>Pizza</b>"_s)) << view->toPlainText().toStdString();
    EXPECT_TRUE(view->toPlainText().contains(u"<img src=\"http://198.51.100.7/x.png\">"_s));
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_FALSE(view->openLinks());
    EXPECT_FALSE(view->openExternalLinks());
    // The view keeps a list of what its document asked for; an escaped name must cause no request
    // at all.
    EXPECT_TRUE(view->requestedResources().isEmpty());

    // Even a document that does carry an image and a style sheet gets nothing from the view.
    view->setHtml(u"<html><head><link rel=\"stylesheet\" href=\"https://evil.test/a.css\"></head>"
                  "<body><img src=\"http://198.51.100.7/y.png\"><a href=\"https://evil.test\">x</a>"
                  "</body></html>"_s);
    view->resize(400, 400);
    // Painting the view into a pixmap makes the document lay itself out, which is when an image
    // would be asked for.
    view->grab();
    // A null variant means that nothing was supplied for this address.
    EXPECT_TRUE(view->document()
                    ->resource(QTextDocument::ImageResource, QUrl(u"http://198.51.100.7/y.png"_s))
                    .isNull());
    EXPECT_TRUE(view->document()
                    ->resource(QTextDocument::StyleSheetResource, QUrl(u"https://evil.test/a.css"_s))
                    .isNull());
    EXPECT_TRUE(view->source().isEmpty()) << "no address was ever opened";

    click(u"ticketPreviewCancel"_s);
    EXPECT_FALSE(await(std::move(answer)));
}

TEST_F(TicketPreviewTest, TheTitleIsTranslatedInEveryLanguage)
{
    const std::pair<QString, QString> cases[] = {
        {u"fr"_s, u"Aperçu du ticket"_s},
        {u"ar"_s, u"معاينة التذكرة"_s},
        {u"en"_s, u"Ticket preview"_s},
        {u"es"_s, u"Vista previa del ticket"_s},
    };
    for (const auto &[language, title] : cases) {
        SCOPED_TRACE(language.toStdString());
        // Built directly and deleted without being opened, since only the title is read.
        auto *preview = new TicketPreviewDialog(page, receiptWithName(u"Tajine"_s),
                                                AppStrings::of(language));
        EXPECT_EQ(preview->titleLabel()->text(), title);
        delete preview;
    }
}

// The lines' table spans the paper: a long name wraps in its own column and its price stands
// apart at the right edge, never glued to the name ("pruneaux190").
TEST_F(TicketPreviewTest, APriceStandsApartFromItsName)
{
    const QStringList names{u"Tajine aux pruneaux"_s, u"Tajine d’agneau aux pruneaux et amandes grillées, sésame"_s,
                            u"طاجين بالبرقوق واللوز"_s, u"Thé"_s};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        auto *preview = new TicketPreviewDialog(page, receiptWithName(name), fr);
        preview->open();
        TicketPreviewView *view = preview->view();
        // Grabbing the view forces a layout. The line positions and block boxes read below depend
        // on it.
        view->grab();
        QTextDocument *document = view->document();
        QTextTable *table = nullptr;
        // Walks the top level of the document and stops at the first table. currentFrame is null
        // on a plain text block, and the cast passes that null on, so the walk continues.
        for (auto it = document->rootFrame()->begin(); !it.atEnd() && !table; ++it)
            table = qobject_cast<QTextTable *>(it.currentFrame());
        ASSERT_NE(table, nullptr);
        QAbstractTextDocumentLayout *layout = document->documentLayout();
        // Row 0 is the receipt's only item, with the name in column 0 and the price in column 1.
        const QTextBlock nameBlock = table->cellAt(0, 0).firstCursorPosition().block();
        const QTextBlock priceBlock = table->cellAt(0, 1).firstCursorPosition().block();
        // Only the end is compared, which leaves room for other text before the name in the same
        // cell.
        ASSERT_TRUE(nameBlock.text().endsWith(name));
        ASSERT_EQ(priceBlock.text(), u"12.5"_s);
        const QRectF nameBox = layout->blockBoundingRect(nameBlock);
        const QRectF priceBox = layout->blockBoundingRect(priceBlock);
        // Where a line's text starts and ends, whatever its direction and alignment.
        const auto ends = [](const QTextLine &line) {
            // In right-to-left text the first character has the larger x, so the two ends are
            // sorted before they are returned. The same check then works for the Arabic name.
            const qreal a = line.cursorToX(line.textStart());
            const qreal b = line.cursorToX(line.textStart() + line.textLength());
            return std::pair{std::min(a, b), std::max(a, b)};
        };
        qreal nameRight = 0;
        // A long name wraps, so the line reaching furthest right counts, not the last one. Line
        // positions are relative to their block, hence the added left edge of the box.
        for (int i = 0; i < nameBlock.layout()->lineCount(); ++i)
            nameRight = std::max(nameRight, nameBox.left() + ends(nameBlock.layout()->lineAt(i)).second);
        const qreal priceLeft = priceBox.left() + ends(priceBlock.layout()->lineAt(0)).first;
        // The gap must be at least two cell paddings, the room between neighbouring cells when
        // each one pads its own side.
        EXPECT_GE(priceLeft - nameRight, 2 * TicketPreviewView::cellPadding)
            << "name ends at " << nameRight << ", price starts at " << priceLeft;
        // The price sits at the paper's right edge.
        EXPECT_GT(priceBox.right(), document->textWidth() - 4 * TicketPreviewView::cellPadding);
        preview->reject();
        // Any deletion left pending by the rejection is carried out now, before the next name gets
        // its own dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
