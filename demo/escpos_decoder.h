#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// Turns an ESC/POS byte stream into reviewable lines: each command on its own line ("[ESC a 1]",
// "[GS V 66 0]"), text that ends with a line feed as "|text|" (blanks visible), text cut short by a
// command as "|text|~", any other control byte as "[0x1f]". A raster image (GS v 0) is one short
// line with its size; given a picture sink, the line also names the picture the sink kept.
class EscPosDecoder final
{
public:
    // Receives each raster image as a picture (black dots on white) and answers the name to show
    // for it, or an empty text to show none.
    using PictureSink = std::function<QString(const QImage &)>;

    [[nodiscard]] static QString decode(const QByteArray &bytes, const PictureSink &pictures = {});
    // Lower-case hex, 32 bytes per line.
    [[nodiscard]] static QString hexDump(const QByteArray &bytes);
    // The picture of one raster block's data: `bytesPerRow` bytes per row, the leftmost dot in
    // the high bit. Null when the data is shorter than the size says.
    [[nodiscard]] static QImage rasterPicture(const QByteArray &data, int bytesPerRow, int height);
};
