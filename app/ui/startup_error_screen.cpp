/*
 * Fills the widget with the theme's page colour and stacks an icon, a fixed title, the given error
 * and a note in one centred column. It takes only the error text, with no translations or
 * services, so it can be built when those are not there.
 */
#include "startup_error_screen.h"

#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StartupErrorScreen::StartupErrorScreen(const QString &error, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"startup_error_screen"_s);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::pageBackground());
    setPalette(background);
    // A child widget does not paint its palette's window colour unless this is on.
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    // This stretch and the equal one at the end share the spare height, which centres the column
    // vertically.
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(Icon::Error, Theme::error(), 64, layoutDirection(),
                                  devicePixelRatioF()));
    layout->addWidget(icon);

    auto *title = PlainLabel::create(u"La caisse n'a pas pu démarrer."_s, this, u"startup_error_title"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(Theme::titleSize, QFont::Bold));
    layout->addWidget(title);

    auto *message = PlainLabel::create(error, this, u"startup_error_message"_s);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(Theme::font(Theme::bodySize));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(message);

    auto *note = PlainLabel::create(u"Détail enregistré dans data/startup.log."_s, this, u"startup_error_note"_s);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(Theme::font(Theme::detailSize));
    // Changing a copy of the note's own palette alters the text colour and keeps its other
    // colours.
    QPalette grey = note->palette();
    grey.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    note->setPalette(grey);
    layout->addWidget(note);

    layout->addStretch(1);
}
