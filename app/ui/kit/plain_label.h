#pragma once

#include <QLabel>

// A label for text that comes from outside (server, peer, user): always shown literally, never
// read as markup, so a dish named "<img src=...>" cannot load anything or hide itself.
//
// Its leading/trailing alignment follows the layout's direction, not the script of its text: in
// an Arabic screen a French dish name lines up on the right with its Arabic neighbours, and in a
// French screen an Arabic name lines up on the left.
//
// Laying a text out to size it is dear (QLabel shapes it three to seven times for its two hints),
// and list rows show the same texts again and again as they come and go: the sizes of a text, in
// a font and a setting, are measured from one shaping, as QLabel measures them, and kept for every
// label that shows it.
class PlainLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainLabel)

public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] static PlainLabel *create(const QString &text, QWidget *parent = nullptr,
                                            const QString &objectName = {});

    // Sets alignment in layout terms (Qt::AlignLeading, Qt::AlignTrailing, centred...).
    void setLogicalAlignment(Qt::Alignment alignment);

    // One line cut with an ellipsis to whatever width the layout gives; text() stays whole.
    void setElideMode(Qt::TextElideMode mode);
    [[nodiscard]] Qt::TextElideMode elideMode() const { return _elide; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    // Texts laid out to be sized, rather than found sized, since the program started (tests).
    [[nodiscard]] static int measuredTexts();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Measure
    {
        QSize hint;
        QSize minimum;
        int height = 0;
    };
    // The hints (width -1) or the height for a width, from the kept measures or measured now.
    [[nodiscard]] Measure _measure(int width) const;
    void _applyDirection();

    mutable QString _fontKey;

    Qt::Alignment _logical = Qt::AlignLeading | Qt::AlignVCenter;
    Qt::TextElideMode _elide = Qt::ElideNone;
};
