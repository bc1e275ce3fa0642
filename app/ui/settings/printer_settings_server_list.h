#pragma once

#include "i18n/app_strings.h"

#include <QList>
#include <QString>
#include <QWidget>

class PrinterSettingsController;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The restaurant's printers the catalogue brought, each with its test print, and the import from
// the server. Its rows are made again only when the printers or the language changed.
class PrinterSettingsServerList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterSettingsServerList)

public:
    PrinterSettingsServerList(PrinterSettingsController &controller, QWidget *parent);
    ~PrinterSettingsServerList() override;

    void render(const AppStrings &strings);

private:
    void _renderRows(const AppStrings &strings);

    PrinterSettingsController &_controller;
    QWidget *_list = nullptr;
    QVBoxLayout *_rows = nullptr;
    QPushButton *_import = nullptr;
    // What the rows were last built from.
    QString _key;
    QList<QToolButton *> _testButtons;
};
