#pragma once

#include <QLabel>

// A label for text that comes from outside (server, peer, user): always shown literally, never
// read as markup, so a dish named "<img src=...>" cannot load anything or hide itself.
//
// Its leading/trailing alignment follows the layout's direction, not the script of its text: in
// an Arabic screen a French dish name lines up on the right with its Arabic neighbours, and in a
// French screen an Arabic name lines up on the left.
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
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyDirection();

    Qt::Alignment _logical = Qt::AlignLeading | Qt::AlignVCenter;
    Qt::TextElideMode _elide = Qt::ElideNone;
};
