/*
 * Checks the QR code view from text to pixels: an address is encoded into a matrix of dark and
 * light modules, and the matrix is rendered at a whole number of pixels per module. The tests rely
 * on the structure that QR symbols share and on the matrix itself, so no decoder is needed.
 */
#include "ui/sign_in/qr_code_view.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The 7x7 finder pattern: a dark ring, a light ring and a dark 3x3 core.
bool finderAt(const QrCodeView::Matrix &m, int left, int top)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            if (m.dark(left + x, top + y) != (ring || core))
                return false;
        }
    }
    return true;
}

} // namespace

TEST(QrCodeView, EncodesThePairingAddressWithItsThreeFinderPatterns)
{
    const auto matrix = QrCodeView::encode(u"https://pos.tillo-zanto.ma/pair/7f3c2b8e-1d4a-4c55-9a0e-2f61b7d9c013"_s);
    ASSERT_GE(matrix.size, 21);
    EXPECT_EQ((matrix.size - 17) % 4, 0); // a real QR version: 21, 25, 29 ...
    EXPECT_TRUE(finderAt(matrix, 0, 0));
    EXPECT_TRUE(finderAt(matrix, matrix.size - 7, 0));
    EXPECT_TRUE(finderAt(matrix, 0, matrix.size - 7));
    // The bottom right corner has no finder pattern, which is how a reader tells which way up the
    // symbol is.
    EXPECT_FALSE(finderAt(matrix, matrix.size - 7, matrix.size - 7));
}

TEST(QrCodeView, RendersBlackModulesOnWhiteWithAQuietZone)
{
    const auto matrix = QrCodeView::encode(u"CODE-123456"_s);
    const QImage image = QrCodeView::render(matrix, 3);
    // The quiet zone counts on both sides: 21 modules with a zone of q modules give (21 + 2q) * 3
    // pixels.
    const int side = (matrix.size + 2 * QrCodeView::quietZone) * 3;
    ASSERT_EQ(image.size(), QSize(side, side));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    const int origin = QrCodeView::quietZone * 3;
    EXPECT_EQ(image.pixelColor(origin + 1, origin + 1), QColor(Qt::black));
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            const QColor expected = matrix.dark(x, y) ? QColor(Qt::black) : QColor(Qt::white);
            // A module covers 3 by 3 pixels, and the + 1 samples its centre.
            ASSERT_EQ(image.pixelColor(origin + x * 3 + 1, origin + y * 3 + 1), expected);
        }
    }
}

TEST(QrCodeView, AnEmptyAddressDrawsNothing)
{
    EXPECT_EQ(QrCodeView::encode(QString()).size, 0);
    // Size 0 carries through to a null image.
    EXPECT_TRUE(QrCodeView::render(QrCodeView::encode(QString()), 4).isNull());
    QrCodeView view;
    view.setText(QString());
    EXPECT_EQ(view.sizeHint(), QSize(0, 0));
}
