#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// What a notice must leave the screen it comes over. Noted before the notice is raised and
// compared once it shows: every control keeps its size (and its minimum), stays whole in view where
// it was and still answers a tap at its centre; a list or a grid keeps in view at most one line
// fewer, or no more of its height than its tallest line in view. A notice that goes by itself
// moves nothing at all: no control stands elsewhere while it shows. A control under an open
// dialog, and the notice's own, are left out.
class NoticeFit final
{
public:
    // Where the controls and lists of window stand now.
    [[nodiscard]] static NoticeFit of(QWidget *window);

    // What the screen lost since it was noted, one problem a line.
    [[nodiscard]] QStringList lostIn(QWidget *window) const;

    // The lines of a list or a grid in view: each line counts by the share of its height shown.
    [[nodiscard]] static double linesInView(const QWidget *list);
    // The tallest line of a list or a grid in view (a card among group headers, a row of tiles).
    [[nodiscard]] static int tallestLineInView(const QWidget *list);

private:
    struct Control
    {
        QPointer<QWidget> widget;
        QString name;
        QSize size;
        QRect place;
        bool wholeInView = false;
        bool row = false;
        bool tapLands = false;
    };
    struct List
    {
        QPointer<QWidget> widget;
        QString name;
        double lines = 0;
        int height = 0;
        int tallest = 0;
    };

    std::vector<Control> _controls;
    std::vector<List> _lists;
};

// Whether a tap at the widget's centre reaches it (or a widget inside it), not what lies over it.
[[nodiscard]] bool tapAtCentreLands(const QWidget *widget);
