/*
 * Turns a receipt printer's byte stream into readable lines, one pass from left to right.
 * Printable bytes collect in a pending text, which a newline or a command flushes; known commands
 * become bracketed lines with their arguments, and raster images are measured, converted and
 * offered to the caller's picture sink, whose returned name joins the line.
 */
#include "demo/escpos_decoder.h"

#include <QStringList>

#include <cstring>

namespace {
// Past the end the answer is -1, which equals no byte, so the command tests can look ahead without
// checking bounds. A missing argument is printed as -1.
int at(const QByteArray &bytes, qsizetype i)
{
    return i < bytes.size() ? static_cast<unsigned char>(bytes.at(i)) : -1;
}
} // namespace

QString EscPosDecoder::decode(const QByteArray &bytes, const PictureSink &pictures)
{
    QStringList lines;
    QString text;
    bool inText = false;
    // Text closed by a newline is written |text|, text interrupted by something else |text|~. An
    // empty printed line still shows as ||.
    auto flushText = [&](bool ended) {
        if (inText || ended)
            lines.append(QLatin1Char('|') + text + (ended ? QStringLiteral("|") : QStringLiteral("|~")));
        text.clear();
        inText = false;
    };
    // Expects i on the command's last opcode byte and leaves it on the last argument; the loop's
    // own increment then moves to the next byte.
    auto command = [&](const QString &name, qsizetype &i, int argc) {
        flushText(false);
        QString line = QLatin1Char('[') + name;
        for (int k = 1; k <= argc; ++k)
            line += QLatin1Char(' ') + QString::number(at(bytes, i + k));
        lines.append(line + QLatin1Char(']'));
        i += argc;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int b = at(bytes, i);
        if (b == '\n') {
            flushText(true);
        } else if (b >= 32 && b <= 126) {
            text += QLatin1Char(static_cast<char>(b));
            inText = true;
        } else if (b == 0x1b && at(bytes, i + 1) == '@') {
            ++i;
            command(QStringLiteral("ESC @"), i, 0);
        } else if (b == 0x1b && (at(bytes, i + 1) == 'a' || at(bytes, i + 1) == 'E')) {
            const QString name = QStringLiteral("ESC ") + QLatin1Char(static_cast<char>(at(bytes, i + 1)));
            ++i;
            command(name, i, 1);
        } else if (b == 0x1b && at(bytes, i + 1) == 'p') {
            ++i;
            command(QStringLiteral("ESC p"), i, 3);
        } else if (b == 0x1d && at(bytes, i + 1) == '!') {
            ++i;
            command(QStringLiteral("GS !"), i, 1);
        } else if (b == 0x1d && at(bytes, i + 1) == 'V') {
            ++i;
            const int m = at(bytes, i + 1);
            // Modes 65 and 66 carry one more byte: 1d 56 42 03 becomes [GS V 66 3].
            command(QStringLiteral("GS V"), i, m == 65 || m == 66 ? 2 : 1);
        } else if (b == 0x1d && at(bytes, i + 1) == 'v' && at(bytes, i + 2) == '0') {
            flushText(false);
            // Anyone on the machine may write to a capture printer: a header or an image cut
            // short ends the ticket with a line that says so, never a read past the bytes.
            if (i + 7 >= bytes.size()) {
                lines.append(QStringLiteral("[GS v 0, header cut short]"));
                break;
            }
            const int m = at(bytes, i + 3);
            const int widthBytes = at(bytes, i + 4) + 256 * at(bytes, i + 5);
            const int height = at(bytes, i + 6) + 256 * at(bytes, i + 7);
            // Sizes come low byte first, so 40 01 is 64 + 256 = 320. Widened before multiplying,
            // as 65535 times 65535 overflows an int.
            const qsizetype data = qsizetype(widthBytes) * height;
            QString line = QStringLiteral("[GS v 0 %1 w=%2 h=%3 (%4 bytes)]").arg(m).arg(widthBytes).arg(height).arg(data);
            const qsizetype present = bytes.size() - (i + 8);
            if (data > present) {
                lines.append(line + QStringLiteral(" cut short: %1 bytes missing").arg(data - present));
                break;
            }
            if (pictures) {
                const QImage picture = rasterPicture(bytes.mid(i + 8, data), widthBytes, height);
                const QString name = picture.isNull() ? QString() : pictures(picture);
                if (!name.isEmpty())
                    line += QStringLiteral(" picture: ") + name;
            }
            lines.append(line);
            // The header takes eight bytes; seven are skipped here and the loop adds the last.
            i += 7 + data;
        } else {
            flushText(false);
            // Only this byte is consumed: 1b 74 00 gives [0x1b], |t|~ and [0x00].
            lines.append(QStringLiteral("[0x%1]").arg(b, 2, 16, QLatin1Char('0')));
        }
    }
    flushText(false);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString EscPosDecoder::hexDump(const QByteArray &bytes)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size(); i += 32)
        out += QString::fromLatin1(bytes.mid(i, 32).toHex()) + QLatin1Char('\n');
    return out;
}

QImage EscPosDecoder::rasterPicture(const QByteArray &data, int bytesPerRow, int height)
{
    if (bytesPerRow < 1 || height < 1 || data.size() < qsizetype(bytesPerRow) * height)
        return {};
    // One bit a dot, the high bit leftmost, as the printer reads it; index 1 is ink.
    QImage picture(bytesPerRow * 8, height, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage pads its rows to four bytes while the data is packed: 5
    // bytes occupy 8.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), data.constData() + qsizetype(y) * bytesPerRow, std::size_t(bytesPerRow));
    return picture;
}
