#pragma once

#include <QString>

class QWidget;

// The page shown while a page or dialog reads what it shows: a busy bar, centred.
[[nodiscard]] QWidget *buildWaitingPage(QWidget *parent, const QString &spinnerName);
