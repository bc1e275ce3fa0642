#include "startup_error_screen.h"

#include "plain_label.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StartupErrorScreen::StartupErrorScreen(const QString &error, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"startup_error_screen"_s);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xF6, 0xF5, 0xFB));
    setPalette(background);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
    layout->addWidget(icon);

    auto *title = PlainLabel::create(u"La caisse n'a pas pu démarrer."_s, this, u"startup_error_title"_s);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *message = PlainLabel::create(error, this, u"startup_error_message"_s);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(message);

    auto *note = PlainLabel::create(u"Détail enregistré dans data/startup.log."_s, this, u"startup_error_note"_s);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(u"color: #757575;"_s);
    layout->addWidget(note);

    layout->addStretch(1);
}
