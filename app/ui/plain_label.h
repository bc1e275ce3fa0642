#pragma once

#include <QLabel>

// A label for text that comes from outside (server, peer, user): always shown literally, never
// read as markup, so a dish named "<img src=...>" cannot load anything or hide itself.
class PlainLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainLabel)

public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] static PlainLabel *create(const QString &text, QWidget *parent = nullptr,
                                            const QString &objectName = {});
};
