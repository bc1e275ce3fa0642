#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QDateTime>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PhoneDirectoryModel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ZantoApi;

// The recent numbers of the restaurant's line, newest first, paged as the list scrolls. Picking an
// entry finishes the dialog with that entry; closing it gives nothing.
class PhoneDirectoryDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneDirectoryDialog)

public:
    PhoneDirectoryDialog(QWidget *anchor, ZantoApi &api, AppStrings strings, const QString &callerPhone);

    [[nodiscard]] PhoneDirectoryModel &model() { return *_model; }
    [[nodiscard]] const std::optional<Json> &picked() const { return _picked; }
    void pick(const Json &entry);

    // Opens the dialog, loads the first page and resumes with the picked entry, if any.
    static QCoro::Task<std::optional<Json>> ask(QWidget *anchor, ZantoApi &api, AppStrings strings,
                                                QString callerPhone);

    // The clock the dates are read against (tests pin "today").
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *makeRow(const Json &entry, int index);
    void fitHeight();

    PhoneDirectoryModel *_model = nullptr;
    AppStrings _strings;
    std::optional<Json> _picked;
    QStackedWidget *_body = nullptr;
    QLabel *_errorText = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_rows = nullptr;
    QWidget *_moreSpinner = nullptr;
};
