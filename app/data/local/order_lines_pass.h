#pragma once

class OrderLines;
class OrderListAnswers;

// Leave to read an order's lines (OrderLines::of), made by the drivers alone: a read of lines can end
// with orders to confirm first, which only a driver does before running the read again.
class OrderLinesPass final
{
    OrderLinesPass() = default;
    friend class OrderLines;
    friend class OrderListAnswers;
};
