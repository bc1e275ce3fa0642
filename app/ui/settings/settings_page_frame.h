#pragma once

#include <QString>

class AppBar;
class Page;
class QVBoxLayout;
class QWidget;

struct SettingsPageFrame
{
    QVBoxLayout *layout = nullptr;
    AppBar *bar = nullptr;
};

// Lays a settings page out top to bottom under an app bar whose back button closes the page.
[[nodiscard]] SettingsPageFrame buildSettingsPageFrame(Page *page);
