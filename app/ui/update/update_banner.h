#pragma once

#include "ui/kit/tap_accessibility.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;
class UpdateGateController;

// The small banner in the top-left corner: an icon, the state of the update in one or two lines,
// and at most one of a progress bar, a spinner, the install or retry button, or the urgent
// countdown. A tap anywhere on it (or its accessible press) asks for the details.
class UpdateBanner final : public QFrame, public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateBanner)

public:
    static constexpr int maximumWidth = 360;

    explicit UpdateBanner(QWidget *parent = nullptr);

    void refresh(const UpdateGateController &gate, quint32 color);

    [[nodiscard]] QLabel *textLabel() const { return _text; }
    [[nodiscard]] QPushButton *installButton() const { return _install; }
    [[nodiscard]] QPushButton *retryButton() const { return _retry; }
    [[nodiscard]] QLabel *countdownLabel() const { return _countdown; }
    [[nodiscard]] QProgressBar *progressBar() const { return _progress; }
    [[nodiscard]] QProgressBar *spinner() const { return _spinner; }

    void tap() override { Q_EMIT tapped(); }

Q_SIGNALS:
    void tapped();
    void installRequested();
    void retryRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *_icon = nullptr;
    QLabel *_text = nullptr;
    QProgressBar *_progress = nullptr;
    QProgressBar *_spinner = nullptr;
    QPushButton *_install = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_countdown = nullptr;
};
