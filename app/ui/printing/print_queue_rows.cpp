/*
 * Builds the widget for one print job, from a local outbox record or from a JSON job of the back
 * office. Both builders take a tone from the status first, since icon and badge are coloured by
 * it, then ask for the shared frame and fill its text column in order: title with badge, subtitle,
 * error. Nothing is kept between calls and no signal is connected here. The parts are made as
 * children of the row, so deleting the row frees them together.
 */
#include "ui/printing/print_queue_rows.h"

#include "printing/print_queue_labels.h"
#include "printing/ticket_value_text.h"
#include "ui/kit/plain_label.h"
#include "ui/printing/print_queue_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowIconSize = 24;

// The pixmap is drawn once, for the layout direction and pixel ratio the parent has at this call,
// so the row needs its own parent before its icon is made.
QLabel *typeIconLabel(const QString &type, PrintQueueTone tone, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"rowIcon"_s);
    // The box is 24 + 8 = 32 pixels a side, which leaves 4 around the centred icon and lines up
    // the text columns of all rows.
    label->setFixedSize(rowIconSize + 8, rowIconSize + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(Icons::pixmap(printQueueIcon(type), printQueueReadableColor(tone), rowIconSize,
                                   parent->layoutDirection(), parent->devicePixelRatioF()));
    return label;
}

QLabel *errorLine(const QString &text, QWidget *parent)
{
    QLabel *label = PlainLabel::create(text, parent, u"rowError"_s);
    Theme::setTextRole(label, Theme::TextRole::Error);
    return label;
}

QLabel *subtitleLine(const QString &text, QWidget *parent)
{
    QLabel *label = PlainLabel::create(text, parent, u"rowSubtitle"_s);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    return label;
}

QLabel *statusBadge(const QString &text, PrintQueueTone tone, QWidget *parent)
{
    const Theme::Tone theme = printQueueThemeTone(tone);
    QLabel *label = PlainLabel::create(text, parent, u"rowStatus"_s);
    label->setWordWrap(false);
    // The two-argument arg fills %1 and %2 in one pass; the next arg then takes the lowest marker
    // left, %3.
    label->setStyleSheet(u"color: %1; background: %2; font-size: %3px; font-weight: bold;"
                         " padding: 2px 8px;"_s
                             .arg(Theme::toneText(theme).name(), Theme::toneBackground(theme).name())
                             .arg(Theme::detailSize));
    // A fixed policy keeps the badge at its own size, so a narrow row takes the width from the
    // title instead.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// A job row's first line: its title, cut with an ellipsis and whole in its tooltip, then its
// status badge.
QHBoxLayout *titleLine(const QString &title, QLabel *badge, QWidget *row)
{
    auto *line = new QHBoxLayout;
    PlainLabel *titleLabel = PlainLabel::create(title, row, u"rowTitle"_s);
    titleLabel->setElideMode(Qt::ElideRight);
    Theme::setTextRole(titleLabel, Theme::TextRole::RowTitle);
    titleLabel->setToolTip(title);
    // With stretch 1 against the badge's 0, the title gets all the spare width and is the part
    // that is cut.
    line->addWidget(titleLabel, 1);
    line->addWidget(badge);
    return line;
}

// The row's frame: its type icon, then a column of lines the caller fills.
QVBoxLayout *rowFrame(QWidget *row, const QString &type, PrintQueueTone tone, QHBoxLayout **line)
{
    *line = new QHBoxLayout(row);
    (*line)->setContentsMargins(4, 2, 4, 2);
    (*line)->addWidget(typeIconLabel(type, tone, row), 0, Qt::AlignTop);
    // This column holds the line's only stretch, so widgets the caller adds to the line afterwards
    // sit at its trailing end.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    (*line)->addLayout(texts, 1);
    return texts;
}

} // namespace

PrintQueueLocalRow makePrintQueueLocalRow(const PrintOutboxData &job, const AppStrings &strings, QWidget *parent)
{
    PrintQueueLocalRow made;
    auto *row = new QWidget(parent);
    made.row = row;
    row->setObjectName(u"printQueueRow_"_s + QString::number(job.id));
    row->setProperty("status", job.status);
    const PrintQueueTone tone = printQueueLocalTone(job.status);
    QHBoxLayout *line = nullptr;
    QVBoxLayout *texts = rowFrame(row, job.type, tone, &line);

    QString title = printQueueTypeLabel(job.type, strings);
    // Without a reference the title stays the bare type label, with no dangling separator.
    const QString reference = printQueueReference(job.payloadJson);
    if (!reference.isEmpty())
        title += u" · "_s + reference;
    texts->addLayout(titleLine(title, statusBadge(printQueueStatusLabel(job.status, strings), tone, row), row));
    // The copy label is joined on directly after the attempts number, so any separator before it
    // has to come from the label itself.
    texts->addWidget(subtitleLine(strings.printQueueQueuedAt() + u' ' + printQueueFormatDate(job.createdAt)
                                      + u" · "_s + strings.printQueueAttempts() + u" : "_s
                                      + QString::number(job.attempts)
                                      + printQueueCopyLabel(job.type, job.payloadJson),
                                  row));
    // A stored error of blanks only counts as none and adds no line.
    if (job.lastError && !job.lastError->trimmed().isEmpty())
        texts->addWidget(errorLine(*job.lastError, row));

    // The buttons go on the outer line after the text column and are handed back unconnected; the
    // caller links them to the job.
    made.preview = iconButton(Icon::Visibility, strings.printQueuePreview(), row, u"rowPreview"_s);
    made.retry = iconButton(Icon::Print, strings.printQueueRetry(), row, u"rowRetry"_s);
    made.remove = iconButton(Icon::Delete, strings.printQueueDelete(), row, u"rowDelete"_s);
    line->addWidget(made.preview);
    line->addWidget(made.retry);
    line->addWidget(made.remove);
    return made;
}

QWidget *makePrintQueueServerRow(const Json &job, int index, const AppStrings &strings, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // The number is the job's place in the list, not an identity: it changes when the order does.
    row->setObjectName(u"printQueueServerRow_"_s + QString::number(index));
    const QString status = ticketTrimmedText(job, "status");
    const QString type = ticketTrimmedText(job, "type");
    // A job without a status takes the tone of a pending one.
    const PrintQueueTone tone = printQueueServerTone(status.isEmpty() ? u"pending"_s : status);
    QHBoxLayout *line = nullptr;
    QVBoxLayout *texts = rowFrame(row, type, tone, &line);

    QString title = printQueueTypeLabel(type, strings);
    // The order of the keys is the order in the title: reference "A12" and printer "Bar" give the
    // type label followed by " · A12 · Bar", and an empty value is skipped with its separator.
    for (const char *key : {"reference", "printer"}) {
        const QString value = ticketTrimmedText(job, key);
        if (!value.isEmpty())
            title += u" · "_s + value;
    }
    texts->addLayout(titleLine(title, statusBadge(printQueueStatusLabel(status, strings), tone, row), row));
    // A date that does not parse leaves out the whole subtitle, label included.
    if (const auto created = printQueueParseServerDate(ticketTrimmedText(job, "created_at")))
        texts->addWidget(subtitleLine(strings.printQueueQueuedAt() + u' ' + printQueueFormatDate(*created), row));
    const QString error = ticketTrimmedText(job, "error");
    if (!error.isEmpty())
        texts->addWidget(errorLine(error, row));
    return row;
}
