#pragma once

class OrderLines;
class OrderListWatchRun;

// Leave to read an order's lines (OrderLines::of), made by the drivers alone: a read of lines can end
// with orders to confirm first, which only a driver does before running the read again. Beside
// OrderLines, the one maker is the watched orders list's run, which answers those orders in place
// of its list for its watch to confirm.
class OrderLinesPass final
{
    OrderLinesPass() = default;
    friend class OrderLines;
    friend class OrderListWatchRun;
};
