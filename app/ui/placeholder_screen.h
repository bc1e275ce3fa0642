#pragma once

#include "page.h"

#include <functional>

class AppBar;
class AppStrings;
class QLabel;
class ServiceContainer;

// A titled page standing for a screen that is not built yet; each such screen has its own file
// and class, so the real screen replaces it without touching its callers.
class PlaceholderScreen : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderScreen)

public:
    using TitleOf = std::function<QString(const AppStrings &)>;

    PlaceholderScreen(ServiceContainer &services, TitleOf title, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    void retranslate() override;

protected:
    ServiceContainer &_services;

private:
    TitleOf _titleOf;
    AppBar *_bar = nullptr;
};
