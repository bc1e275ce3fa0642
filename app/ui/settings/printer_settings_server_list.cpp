/*
 * Shows the printers imported from the server, each with a test button, above a button that starts
 * the import. The owner calls render() for every redraw, as this widget connects to no signal of
 * the controller. The rows are rebuilt only when a key made from their content changes; otherwise
 * just the test buttons are enabled or disabled. Clicks start the controller's coroutines
 * detached.
 */
#include "printer_settings_server_list.h"

#include "printer_settings_controller.h"

#include "core/detached.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kNoServerPrinters = u"Aucune imprimante importée pour l’instant."_s;
const QString kImported = u"Importée"_s;
const QString kImport = u"Importer les imprimantes du serveur"_s;
const QString kImporting = u"Synchronisation…"_s;

} // namespace

PrinterSettingsServerList::PrinterSettingsServerList(PrinterSettingsController &controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _list = new QWidget(this);
    _list->setObjectName(u"printer_server_list"_s);
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_list);
    _import = Buttons::outlined({}, this, u"printer_import"_s);
    connect(_import, &QPushButton::clicked, this,
            [this] { runDetached(_controller.importServerPrinters()); });
    column->addWidget(_import);
}

PrinterSettingsServerList::~PrinterSettingsServerList() = default;

void PrinterSettingsServerList::render(const AppStrings &strings)
{
    _renderRows(strings);
    const bool importing = _controller.isImporting();
    Buttons::setPlainText(_import, importing ? kImporting : kImport);
    _import->setIcon(importing ? iconFor(Icon::HourglassEmpty, Theme::primary(), 24) : QIcon());
    // Disabled while an import runs, so a second one cannot be started from here.
    _import->setEnabled(!importing);
}

void PrinterSettingsServerList::_renderRows(const AppStrings &strings)
{
    // The key covers what the rows show: the one translated text they use, then the id and the
    // full JSON of each printer. A change of language or of any serialized field thus leads to a
    // rebuild.
    QString key = strings.testPrint();
    for (const Printer &printer : _controller.serverPrinters())
        key += u'|' + QString::number(printer.id) + u'/' + fromStd(printer.toJson().dump());
    if (key == _key) {
        // The busy state is not part of the key, so it has to be applied to the existing buttons
        // here.
        for (QToolButton *test : std::as_const(_testButtons))
            test->setEnabled(!_controller.isBusy());
        return;
    }
    _key = key;
    // Emptied before the rows go, or a later redraw would reach buttons that no longer exist.
    _testButtons.clear();
    while (QLayoutItem *item = _rows->takeAt(0)) {
        // Deleting a layout item does not delete its widget. The widget goes later, from the event
        // loop, because the redraw may have been set off by a click on a button in that very row.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const std::vector<Printer> &printers = _controller.serverPrinters();
    if (printers.empty()) {
        QLabel *empty = PlainLabel::create(kNoServerPrinters, _list, u"printer_server_empty"_s);
        empty->setWordWrap(true);
        _rows->addWidget(empty);
        empty->show();
        return;
    }
    int index = 0;
    for (const Printer &printer : printers) {
        auto *row = new QFrame(_list);
        row->setObjectName(u"printer_server_row_%1"_s.arg(index));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto *icon = new QLabel(row);
        icon->setFixedSize(28, 28);
        icon->setPixmap(iconFor(printer.isPreparation ? Icon::Kitchen : Icon::Receipt, Theme::primary(), 28)
                            .pixmap(28, 28));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout();
        auto *top = new QHBoxLayout();
        PlainLabel *name = PlainLabel::create(printer.name, row, u"printer_server_name"_s);
        // The name takes the spare width and is cut with an ellipsis when too long, which leaves
        // the tag its room.
        name->setElideMode(Qt::ElideRight);
        Theme::setTextRole(name, Theme::TextRole::RowTitle);
        QLabel *tag = PlainLabel::create(kImported, row, u"printer_server_tag"_s);
        Theme::setTextRole(tag, Theme::TextRole::Detail);
        tag->setStyleSheet(u"QLabel { background: %1; color: %2; padding: 2px 6px; }"_s.arg(
            Theme::toneBackground(Theme::Tone::Success).name(), Theme::toneText(Theme::Tone::Success).name()));
        top->addWidget(name, 1);
        top->addWidget(tag);
        texts->addLayout(top);
        PlainLabel *details = PlainLabel::create(PrinterSettingsController::serverPrinterDetails(printer), row,
                                                 u"printer_server_details"_s);
        details->setWordWrap(true);
        Theme::setTextRole(details, Theme::TextRole::Detail);
        texts->addWidget(details);
        line->addLayout(texts, 1);
        QToolButton *test = iconButton(Icon::Print, strings.testPrint(), row, u"printer_server_test_%1"_s.arg(index));
        test->setEnabled(!_controller.isBusy());
        // The printer is captured by value, since the controller's list may change while the
        // button exists. It is then passed as a parameter, so the coroutine keeps its own copy
        // even if a rebuild deletes the button and this closure.
        connect(test, &QToolButton::clicked, this, [this, printer] {
            runDetached([](PrinterSettingsController *controller, Printer printer) -> QCoro::Task<> {
                co_await controller->testServerPrinter(std::move(printer));
            }(&_controller, printer));
        });
        line->addWidget(test);
        _testButtons << test;
        _rows->addWidget(row);
        // A child created once its parent is on screen starts out hidden, so it is shown
        // explicitly.
        row->show();
        ++index;
    }
}
