#pragma once

#include "ui/kit/retranslatable.h"

#include <QFrame>

class QHBoxLayout;
class PlainLabel;
class QToolButton;

// The flat bar at the top of a page: the back control, the title at the leading edge (not
// centred) and the page's actions at the trailing edge. The back control shows while the page is
// pushed over another one and goes back through the navigator; backRequested is told first.
class AppBar final : public QFrame, public Retranslatable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBar)

public:
    explicit AppBar(const QString &title = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setBackVisible(bool visible);
    // The back button's tooltip and accessible name (e.g. "Retour"), in the current language.
    void setBackText(const QString &text);
    // The back control's name in the language in use, for the bars whose page names it not
    // (the UI's language listener sets it with the language).
    static void setDefaultBackText(const QString &text);
    [[nodiscard]] QToolButton *backButton() const { return _back; }
    void addAction(QWidget *action);
    // Shows the back control when the bar's page lies above another page (the navigator calls
    // this on every change of its stack).
    void followNavigator();
    void retranslate() override;

Q_SIGNALS:
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _goBack();

    QToolButton *_back = nullptr;
    bool _ownBackText = false;
    PlainLabel *_title = nullptr;
    QHBoxLayout *_actions = nullptr;
};
