#pragma once

#include "core/json.h"

#include <QString>

// The labels of the preview's delivery block, taken from the user's language (keys `delivery`,
// `pickupOnSite`, `customerName`, `customerPhone`, `deliveryAddress`). Every other word of the
// preview is fixed French.
struct TicketPreviewLabels
{
    QString delivery;
    QString pickupOnSite;
    QString customerName;
    QString customerPhone;
    QString deliveryAddress;
};

// A small HTML document showing what one ticket payload carries. Every payload text and label is
// escaped; the document is meant for a viewer that follows no link and loads no resource. Raises
// InvalidDataError when a section, a list or a list entry has the wrong kind.
[[nodiscard]] QString ticketPreviewHtml(const Json &payload, const TicketPreviewLabels &labels);

// "&" -> "&amp;", then "<" -> "&lt;", then ">" -> "&gt;". Double quotes stay: no payload text is
// ever placed inside an attribute.
[[nodiscard]] QString _escape(const QString &text);
