#pragma once

#include "placeholder_screen.h"

// Staff sign-in; the first screen of a paired terminal without a signed-in member.
class LoginScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    explicit LoginScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
