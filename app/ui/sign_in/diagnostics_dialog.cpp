/*
 * Runs a caller-supplied asynchronous report inside a dialog. The constructor lays out a busy row
 * and a hidden text view, then starts _run, which awaits the text, swaps the row for the view and
 * widens the view to its longest line. A failure is logged and replaced by a fixed text, so the
 * view is filled either way.
 */
#include "diagnostics_dialog.h"

#include "core/detached.h"
#include "core/errors.h"
#include "i18n/app_strings.h"
#include "ui/kit/busy_ring.h"
#include "ui/kit/theme.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDiagnosticsDialog, "zanto.sign_in.diagnostics")

DiagnosticsDialog::DiagnosticsDialog(QWidget *anchor, const AppStrings &strings, Report report)
    : OverlayDialog(anchor)
{
    setObjectName(u"diagnostics_dialog"_s);
    setTitle(strings.networkDiagnostic());
    setPanelMaximumWidth(720);

    _progress = new QWidget(this);
    _progress->setObjectName(u"diagnostics_progress"_s);
    auto *row = new QHBoxLayout(_progress);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(busyRing(_progress, 20));
    row->addWidget(new QLabel(strings.testing(), _progress), 1);
    contentLayout()->addWidget(_progress);

    _report = new QPlainTextEdit(this);
    _report->setObjectName(u"diagnostics_report"_s);
    _report->setReadOnly(true);
    _report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Monospaced at the type scale's detail size: the system's fixed font is smaller than a till
    // may show.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(Theme::px(Theme::detailSize));
    _report->setFont(fixed);
    _report->setLineWrapMode(QPlainTextEdit::NoWrap);
    _report->setMinimumHeight(240);
    // Keeps the report reading left to right when the application's layout is right to left.
    _report->setLayoutDirection(Qt::LeftToRight);
    _report->setAccessibleName(strings.networkDiagnostic());
    _report->hide();
    contentLayout()->addWidget(_report);

    auto *close = addButton(strings.close(), Buttons::Variant::Filled, Accepted, u"diagnostics_close"_s);
    close->setAccessibleName(strings.close());
    // Started last, because the coroutine works on the widgets built above.
    runDetached(_run(std::move(report)));
}

// The report is taken by value so that the callable lives in the coroutine frame while its task
// runs, even if the dialog has gone by then.
QCoro::Task<> DiagnosticsDialog::_run(Report report)
{
    QPointer<DiagnosticsDialog> self(this);
    QString text;
    try {
        text = co_await report();
    } catch (...) {
        qCWarning(lcDiagnosticsDialog).noquote() << "the network test failed:" << currentFailureText();
        text = u"Test impossible."_s;
    }
    // The dialog may be deleted during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    _running = false;
    _progress->hide();
    _report->setPlainText(text);
    // Lines are never wrapped, so that an address or a route reads whole: the panel widens to the
    // longest line, up to the window less its margins, and scrolls sideways only beyond that.
    _report->ensurePolished();
    // Read after polishing, since a style sheet can still change the font.
    const QFontMetrics metrics = _report->fontMetrics();
    int longest = 0;
    for (const QString &line : text.split(u'\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int chrome = 2 * _report->frameWidth() + 2 * int(_report->document()->documentMargin())
                       + _report->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
    // With a 1000 px window and 48 px margins the room is 904: a need of 632 is granted whole, one
    // of 1200 is cut to 904.
    const int room = window()->width() - 2 * Theme::px(48);
    _report->setMinimumWidth(std::max(0, std::min(longest + chrome, room)));
    _report->show();
}
