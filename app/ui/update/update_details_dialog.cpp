/*
 * Builds the details dialog once from the gate's state at that moment. The constructor reads
 * everything it needs and connects to nothing on the gate, so an open dialog does not follow later
 * progress. The button results Install, Retry and Close tell the caller what was chosen; the
 * update itself is not started here.
 */
#include "update_details_dialog.h"

#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "update/update_gate_controller.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

UpdateDetailsDialog::UpdateDetailsDialog(QWidget *anchor, const UpdateGateController &gate)
    : OverlayDialog(anchor)
{
    setObjectName(u"update_details_dialog"_s);
    setPanelMaximumWidth(480);
    const UpdateLabels &labels = gate.labels();
    setTitle(gate.detailsTitle());

    auto *message = PlainLabel::create(gate.bannerMessage(), this, u"update_details_message"_s);
    message->setWordWrap(true);
    contentLayout()->addWidget(message);

    if (gate.isDownloading()) {
        auto *bar = new QProgressBar(this);
        bar->setObjectName(u"update_details_progress"_s);
        bar->setRange(0, 1000);
        // The bar cuts to whole thousandths while the label rounds to whole percent: 0.625 gives
        // 625 and "63 %".
        bar->setValue(static_cast<int>(gate.progress() * 1000));
        bar->setTextVisible(false);
        contentLayout()->addWidget(bar);
        auto *percent = PlainLabel::create(
            QString::number(std::lround(gate.progress() * 100)) + u" %"_s, this,
            u"update_details_percent"_s);
        contentLayout()->addWidget(percent);
    }
    // Independent of the button choice below: with a file and an error, the error text is shown
    // but the button offered is install.
    if (gate.error()) {
        auto *error = PlainLabel::create(*gate.error(), this, u"update_details_error"_s);
        error->setWordWrap(true);
        Theme::setTextRole(error, Theme::TextRole::Error);
        contentLayout()->addWidget(error);
    }

    if (gate.file()) {
        QPushButton *install = addButton(labels.install, Buttons::Variant::Filled, Install,
                                         u"update_details_install"_s);
        install->setAccessibleName(labels.install);
    } else if (gate.error()) {
        QPushButton *retry = addButton(labels.retry, Buttons::Variant::Filled, Retry,
                                       u"update_details_retry"_s);
        retry->setAccessibleName(labels.retry);
    }
    // Added in every state, so there is a way out even when neither install nor retry applies.
    QPushButton *close = addButton(labels.close, Buttons::Variant::Text, Close, u"update_details_close"_s);
    close->setAccessibleName(labels.close);
}
