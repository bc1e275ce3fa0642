#include "ui/kit/notice_whole_dialog.h"

#include "ui/kit/plain_label.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLineWidth = 400;
}

NoticeWholeDialog::NoticeWholeDialog(QWidget *anchor, const QString &message, const QString &actionLabel,
                                     const QString &closeText)
    : OverlayDialog(anchor)
{
    setObjectName(u"noticeWhole_dialog"_s);
    setPanelMaximumWidth(480);
    const QStringList lines = linesOf(message);
    setTitle(lines.value(0));
    // A label a line: each wraps on its own, and the dialog is as tall as they are.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        auto *line = PlainLabel::create(lines.at(i), panel(), u"noticeWhole_line%1"_s.arg(i));
        line->setWordWrap(true);
        // Read across a comfortable width, not wrapped to the narrowest the label would take.
        line->setMinimumWidth(kLineWidth);
        contentLayout()->addWidget(line);
    }
    if (!actionLabel.isEmpty())
        addButton(actionLabel, Buttons::Variant::Filled, Accepted, u"noticeWhole_action"_s);
    addButton(closeText, Buttons::Variant::Text, Rejected, u"noticeWhole_close"_s);
}

QStringList NoticeWholeDialog::linesOf(const QString &message)
{
    QStringList lines;
    for (const QString &line : message.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}
