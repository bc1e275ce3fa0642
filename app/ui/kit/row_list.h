#pragma once

class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

// A column of rows that scrolls up and down only, without a frame: rows are made in `host` and
// stacked edge to edge in `rows`.
struct RowList
{
    QScrollArea *scroll = nullptr;
    QWidget *host = nullptr;
    QVBoxLayout *rows = nullptr;

    // An empty objectName leaves the scroll area unnamed.
    [[nodiscard]] static RowList start(QWidget *parent, const QString &objectName);
    // Once filled, for a dialog's panel: no background of its own, as tall as its rows up to
    // maximumHeight (a window too short for them scrolls it), moved by a finger.
    void finishInPanel(int minimumWidth, int maximumHeight) const;
};
