#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/widget_list_view.h"
#include "ui/sales/phone_directory_list_model.h"

#include <QCoro/QCoroTask>

#include <optional>

class Clock;
class PhoneDirectoryModel;
class QLabel;
class QStackedWidget;
class ServiceContainer;

// The recent numbers of the restaurant's line, newest first, paged as the list scrolls. Picking an
// entry finishes the dialog with that entry; closing it gives nothing. A page that comes adds its
// rows and leaves the others, their widgets and the scroll position as they are.
class PhoneDirectoryDialog final : public OverlayDialog, private WidgetListDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneDirectoryDialog)

public:
    PhoneDirectoryDialog(QWidget *anchor, ServiceContainer &services, const QString &callerPhone);
    ~PhoneDirectoryDialog() override;

    [[nodiscard]] PhoneDirectoryModel &model() { return *_model; }
    [[nodiscard]] WidgetListView *list() const { return _list; }
    [[nodiscard]] const std::optional<Json> &picked() const { return _picked; }
    void pick(const Json &entry);

    // Opens the dialog, loads the first page and resumes with the picked entry, if any.
    static QCoro::Task<std::optional<Json>> ask(QWidget *anchor, ServiceContainer &services, QString callerPhone);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *create(int kind, QWidget *parent) override;
    void bind(QWidget *widget, const QModelIndex &index) override;
    void unbind(QWidget *widget) override;

    void refresh();
    void fitHeight();

    PhoneDirectoryModel *_model = nullptr;
    const Clock &_clock;
    AppStrings _strings;
    std::optional<Json> _picked;
    PhoneDirectoryListModel _rows;
    QStackedWidget *_body = nullptr;
    QLabel *_errorText = nullptr;
    WidgetListView *_list = nullptr;
    QWidget *_moreSpinner = nullptr;
};
