#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

// A QR code (ISO/IEC 18004) of a text, drawn black on white with a quiet zone of four modules.
class QrCodeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrCodeView)

public:
    // The modules of the code, row by row (true = dark); empty when the text cannot be encoded.
    struct Matrix
    {
        int size = 0;
        std::vector<bool> modules;
        [[nodiscard]] bool dark(int x, int y) const { return modules[static_cast<size_t>(y * size + x)]; }
    };
    static constexpr int quietZone = 4;

    explicit QrCodeView(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] const Matrix &matrix() const { return _matrix; }

    [[nodiscard]] static Matrix encode(const QString &text);
    // The code at modulePixels per module, quiet zone included; a null image for an empty matrix.
    [[nodiscard]] static QImage render(const Matrix &matrix, int modulePixels);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    Matrix _matrix;
};
