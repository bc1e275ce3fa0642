#pragma once

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <utility>
#include <vector>

// The GS v 0 blocks of an ESC/POS job read back into one picture, so tests can look at the ink.
struct RasterBlock
{
    int bytesPerRow = 0;
    int height = 0;
};

struct DecodedRaster
{
    QByteArray before; // bytes up to the first block
    std::vector<RasterBlock> blocks;
    QByteArray after;   // bytes after the last block
    QImage picture;     // Grayscale8: 0 where a dot is printed, 255 elsewhere
    bool wellFormed = true;

    [[nodiscard]] bool ink(int x, int y) const { return qGray(picture.pixel(x, y)) < 128; }
    // Leftmost and rightmost printed columns within rows [top, bottom); {-1, -1} without ink.
    [[nodiscard]] std::pair<int, int> inkColumns(int top, int bottom) const
    {
        int left = -1, right = -1;
        for (int y = top; y < bottom && y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (ink(x, y)) {
                    if (left < 0 || x < left)
                        left = x;
                    right = std::max(right, x);
                }
        return {left, right};
    }
    [[nodiscard]] int inkCount(int top, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom && y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += ink(x, y) ? 1 : 0;
        return count;
    }
};

// Blocks are read one after another from `start`; anything else ends the run.
inline DecodedRaster decodeRaster(const QByteArray &job, qsizetype start)
{
    DecodedRaster result;
    result.before = job.left(start);
    qsizetype pos = start;
    std::vector<QByteArray> data;
    int width = 0, height = 0;
    while (pos + 8 <= job.size() && job.mid(pos, 4) == QByteArray("\x1d\x76\x30\x00", 4)) {
        const auto byte = [&](qsizetype i) { return int(uchar(job.at(pos + i))); };
        RasterBlock block{byte(4) + 256 * byte(5), byte(6) + 256 * byte(7)};
        const qsizetype size = qsizetype(block.bytesPerRow) * block.height;
        if (pos + 8 + size > job.size() || (width && width != block.bytesPerRow * 8)) {
            result.wellFormed = false;
            break;
        }
        width = block.bytesPerRow * 8;
        height += block.height;
        data.push_back(job.mid(pos + 8, size));
        result.blocks.push_back(block);
        pos += 8 + size;
    }
    result.after = job.mid(pos);
    result.picture = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_Grayscale8);
    result.picture.fill(255);
    int y0 = 0;
    for (size_t b = 0; b < result.blocks.size(); ++b) {
        const RasterBlock &block = result.blocks[b];
        for (int y = 0; y < block.height; ++y)
            for (int x = 0; x < width; ++x) {
                const uchar bits = uchar(data[b].at(qsizetype(y) * block.bytesPerRow + x / 8));
                if (bits & (0x80 >> (x % 8)))
                    result.picture.scanLine(y0 + y)[x] = 0;
            }
        y0 += block.height;
    }
    return result;
}

// A job of the Arabic renderer without logo: init, centre, right, then the blocks.
inline DecodedRaster decodeArabicJob(const QByteArray &job)
{
    const qsizetype right = job.indexOf(QByteArray("\x1b\x61\x02", 3));
    return decodeRaster(job, right < 0 ? job.size() : right + 3);
}
