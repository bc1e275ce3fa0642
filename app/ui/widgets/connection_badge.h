#pragma once

#include <QColor>
#include <QLabel>

// The title bar's connection chip: a small dot (the kit's circle glyph) in the state's colour
// before the text, green while the last sync was ok, orange otherwise. The text is plain.
class ConnectionBadge final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionBadge)

public:
    explicit ConnectionBadge(QWidget *parent = nullptr, const QString &objectName = {});

    // Also sets the "online" property, for tests and stylesheets.
    void setState(bool online, const QString &text);
    [[nodiscard]] QColor dotColor() const { return _color; }

    static constexpr int dotSize = 12;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _placeMargins();

    QColor _color;
};
