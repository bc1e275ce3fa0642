#pragma once

#include <QWidget>

// What a terminal shows when it could not start: a fixed French notice and the error, selectable
// so it can be copied. No button: the user closes the window.
class StartupErrorScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupErrorScreen)

public:
    explicit StartupErrorScreen(const QString &error, QWidget *parent = nullptr);
};
