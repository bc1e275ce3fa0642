/*
 * Draws a text as a QR code using the qrencode library. setText() encodes the text once into a
 * matrix of dark and light modules; sizeHint() and paintEvent() work from that stored matrix. On
 * Windows the library is linked, elsewhere it is loaded when first needed. Empty text, a missing
 * library or a failed encoding all leave an empty matrix, which takes no space and paints nothing.
 */
#include "qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

#ifndef Q_OS_WIN
#include "core/late_library.h"

#include <QLoggingCategory>
#endif

namespace {

using EncodeData = decltype(&::QRcode_encodeData);
using FreeCode = decltype(&::QRcode_free);

struct QrLibrary
{
    EncodeData encodeData = nullptr;
    FreeCode free = nullptr;
};

#ifdef Q_OS_WIN

const QrLibrary *qrLibrary()
{
    static const QrLibrary linked{&::QRcode_encodeData, &::QRcode_free};
    return &linked;
}

#else

Q_LOGGING_CATEGORY(lcQr, "zanto.qr")

// Loaded at the first code drawn, not with the application: the first screen shows a code only
// once the server has answered. Never unloaded; null when missing, reported once.
const QrLibrary *qrLibrary()
{
    // A function-local static is initialised once, so a failed load is remembered as null and not
    // tried again.
    static const QrLibrary *const loaded = LateLibrary::load<QrLibrary>(
        QStringLiteral("qrencode"), ZANTO_QRENCODE_SOVERSION, lcQr(), "the QR code library",
        [](LateLibrary &library, QrLibrary &found) {
            library.resolve(found.encodeData, "QRcode_encodeData");
            library.resolve(found.free, "QRcode_free");
        });
    return loaded;
}

#endif

} // namespace

QrCodeView::QrCodeView(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged text returns early, so frequent refreshes do not encode again. The size hint
// depends on the matrix, so the layout has to be told as well.
void QrCodeView::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    _matrix = encode(text);
    updateGeometry();
    update();
}

QrCodeView::Matrix QrCodeView::encode(const QString &text)
{
    Matrix matrix;
    if (text.isEmpty())
        return matrix;
    const QrLibrary *library = qrLibrary();
    if (!library)
        return matrix;
    const QByteArray bytes = text.toUtf8();
    // Level M: a scratched or glared screen still reads, and a pairing address stays small.
    QRcode *code = library->encodeData(static_cast<int>(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                       QR_ECLEVEL_M);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
    // The lowest bit of each qrencode byte tells whether the module is dark; the other bits
    // describe its role and must be masked out.
    for (size_t i = 0; i < matrix.modules.size(); ++i)
        matrix.modules[i] = (code->data[i] & 1) != 0;
    // The code was allocated by the library and must go back through its own free function, after
    // the modules have been copied.
    library->free(code);
    return matrix;
}

QImage QrCodeView::render(const Matrix &matrix, int modulePixels)
{
    if (matrix.size <= 0 || modulePixels <= 0)
        return {};
    const int side = (matrix.size + 2 * quietZone) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (matrix.dark(x, y))
                painter.fillRect((x + quietZone) * modulePixels, (y + quietZone) * modulePixels,
                                 modulePixels, modulePixels, Qt::black);
        }
    }
    return image;
}

QSize QrCodeView::sizeHint() const
{
    if (_matrix.size <= 0)
        return {0, 0};
    const int modules = _matrix.size + 2 * quietZone;
    // Aims at about 240 pixels in whole pixels per module: 37 modules get 6 each, 222 in all. For
    // 100 modules the division gives 2, which is raised to 4, so the widget grows to 400.
    const int pixels = std::max(4, 240 / modules);
    return {modules * pixels, modules * pixels};
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    if (_matrix.size <= 0)
        return;
    const int modules = _matrix.size + 2 * quietZone;
    // Rounded down so that modules stay equally sized and sharp. In a 300 by 200 widget, 37
    // modules get 5 pixels each, and the 185 pixel image is centred on white.
    const int pixels = std::max(1, std::min(width(), height()) / modules);
    const QImage image = render(_matrix, pixels);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage((width() - image.width()) / 2, (height() - image.height()) / 2, image);
}
