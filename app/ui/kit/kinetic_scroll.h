#pragma once

class QAbstractScrollArea;

// Finger scrolling for scroll areas and item views: the content follows a drag and keeps its
// momentum, the way staff expect on a touch terminal without a mouse wheel.
class KineticScroll final
{
public:
    static void enable(QAbstractScrollArea *area);
    [[nodiscard]] static bool isEnabled(const QAbstractScrollArea *area);
};
