/*
 * Gives the print queue's views their shared look: colours and icons chosen by tone or job type,
 * and a few ready-made widgets. The tone functions all treat Waiting as the fallback, and the
 * widget helpers build on them so that counters and lists look the same wherever they are used.
 */
#include "ui/printing/print_queue_look.h"

#include "ui/kit/plain_label.h"
#include "ui/widgets/fitted_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString printQueueToneColor(PrintQueueTone tone)
{
    // There is no default label, so compilers that check enum switches can point out a new tone.
    // Until it has a case, it gets the waiting colour.
    switch (tone) {
    case PrintQueueTone::Error:
        return u"#B3261E"_s;
    case PrintQueueTone::Primary:
        return u"#1565C0"_s;
    case PrintQueueTone::Done:
        return u"#388E3C"_s;
    case PrintQueueTone::Waiting:
        break;
    }
    return u"#EF6C00"_s;
}

QColor printQueueReadableColor(PrintQueueTone tone)
{
    // Primary takes the theme's own colour in place of the fixed one above. The other tones are
    // adjusted against the surface colour, as they are used for text.
    if (tone == PrintQueueTone::Primary)
        return Theme::primary();
    return Theme::readableOn(QColor(printQueueToneColor(tone)), Theme::surface());
}

Theme::Tone printQueueThemeTone(PrintQueueTone tone)
{
    switch (tone) {
    case PrintQueueTone::Error:
        return Theme::Tone::Error;
    case PrintQueueTone::Primary:
        return Theme::Tone::Primary;
    case PrintQueueTone::Done:
        return Theme::Tone::Success;
    case PrintQueueTone::Waiting:
        break;
    }
    return Theme::Tone::Warning;
}

Icon printQueueIcon(const QString &type)
{
    // Receipt shares its result with whatever has no case here, so a valid icon is returned either
    // way.
    switch (printQueueTypeIcon(type)) {
    case PrintQueueTypeIcon::Kitchen:
        return Icon::Kitchen;
    case PrintQueueTypeIcon::Summary:
        return Icon::Summarize;
    case PrintQueueTypeIcon::Receipt:
        break;
    }
    return Icon::Receipt;
}

QLabel *printQueueToneLabel(const QString &text, PrintQueueTone tone, QWidget *parent, const QString &name)
{
    QLabel *label = PlainLabel::create(text, parent, name);
    label->setStyleSheet(u"color: "_s + printQueueReadableColor(tone).name() + u';');
    return label;
}

QHBoxLayout *printQueueCounters(QWidget *parent, const QString &prefix, QLabel **pending, QLabel **failed)
{
    // The layout has no parent yet and belongs to the caller until it is added to another layout.
    // The prefix keeps object names apart: "printQueue" gives "printQueuePendingCount".
    auto *counters = new QHBoxLayout;
    *pending = printQueueToneLabel({}, PrintQueueTone::Primary, parent, prefix + u"PendingCount"_s);
    *failed = printQueueToneLabel({}, PrintQueueTone::Error, parent, prefix + u"FailedCount"_s);
    counters->addWidget(*pending);
    counters->addSpacing(16);
    counters->addWidget(*failed);
    // A widget added after this stretch lands at the far end of the line, as the pause chip does.
    counters->addStretch(1);
    return counters;
}

QLabel *printQueueNoticeIcon(Icon icon, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The parent must not be null: its layout direction and pixel ratio decide how the pixmap is
    // drawn.
    label->setPixmap(Icons::pixmap(icon, colour, 24, parent->layoutDirection(), parent->devicePixelRatioF()));
    // Keeps the icon beside the first line when the text next to it wraps.
    label->setAlignment(Qt::AlignTop);
    return label;
}

QWidget *printQueueScrollList(QScrollArea *&scroll, QWidget *parent, const QString &name)
{
    scroll = new FittedScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    list->setObjectName(name);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch holds a short list at the top. Rows have to be inserted before it, and the local
    // tab casts this layout back to QVBoxLayout to do so.
    layout->addStretch(1);
    scroll->setWidget(list);
    return list;
}
