/*
 * Copies the gate's current state into a request for a prompter. Progress is filled in only during
 * a download, and a ready file wins over an error, so install and retry are never offered
 * together.
 */
#include "update_details.h"

#include "update/update_gate_controller.h"

using namespace Qt::StringLiterals;

ChoiceRequest UpdateDetails::request(const UpdateGateController &gate)
{
    const UpdateLabels &labels = gate.labels();
    ChoiceRequest request;
    request.name = u"update_details"_s;
    request.title = gate.detailsTitle();
    request.message = gate.bannerMessage();
    if (gate.isDownloading())
        request.progress = gate.progress();
    request.error = gate.error();
    if (gate.file())
        request.actions.append({labels.install, Install, u"update_details_install"_s});
    else if (gate.error())
        request.actions.append({labels.retry, Retry, u"update_details_retry"_s});
    request.closeText = labels.close;
    return request;
}
