#pragma once

#include "closing_prompter.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QLineEdit;
class QVBoxLayout;
class ToggleSwitch;

// What the two closing dialogs share: title, message, the figures box, the sold-items switch and
// the cancel and confirm buttons. Each adds its own fields between the box and the switch.
class ClosingDialog : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClosingDialog)

public:
    [[nodiscard]] ToggleSwitch *itemsSwitch() const { return _items; }

protected:
    explicit ClosingDialog(QWidget *anchor) : OverlayDialog(anchor) {}

    // The box shows the count, the total in bold, then moreFigures; `fields` lays out what the
    // closing asks.
    void buildContent(const CloseQuestion &question, const QStringList &moreFigures,
                      const std::function<void(QVBoxLayout *)> &fields);

private:
    ToggleSwitch *_items = nullptr;
};

// The closing dialog of the member's own session: figures, counted cash, note, sold-items switch.
class CloseSessionDialog final : public ClosingDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseSessionDialog)

public:
    static constexpr int noteMaxLength = 255;

    CloseSessionDialog(QWidget *anchor, const CloseSessionQuestion &question);

    [[nodiscard]] QLineEdit *cashField() const { return _cash; }
    [[nodiscard]] QLineEdit *noteField() const { return _note; }
    [[nodiscard]] CloseSessionAnswer answer() const;

private:
    QLineEdit *_cash = nullptr;
    QLineEdit *_note = nullptr;
};

// The closing dialog of the business day: figures, report switch, sold-items switch.
class CloseDayDialog final : public ClosingDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseDayDialog)

public:
    CloseDayDialog(QWidget *anchor, const CloseDayQuestion &question);

    [[nodiscard]] ToggleSwitch *reportSwitch() const { return _report; }
    [[nodiscard]] CloseDayAnswer answer() const;

private:
    ToggleSwitch *_report = nullptr;
};

// The journal's merge dialog.
class MergeSessionsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MergeSessionsDialog)

public:
    MergeSessionsDialog(QWidget *anchor, const MergeSessionsQuestion &question);

    [[nodiscard]] ToggleSwitch *keepOpenSwitch() const { return _keepOpen; }

private:
    ToggleSwitch *_keepOpen = nullptr;
};

// Asks with these overlay dialogs over the anchor's window; notices go to its snack bar. Once the
// anchor is gone every question gets the negative answer.
class OverlayClosingPrompter final : public ClosingPrompter
{
public:
    OverlayClosingPrompter(QWidget *anchor, AppStrings strings);

    QCoro::Task<std::optional<CloseSessionAnswer>> askCloseSession(CloseSessionQuestion question) override;
    QCoro::Task<std::optional<CloseDayAnswer>> askCloseDay(CloseDayQuestion question) override;
    QCoro::Task<std::optional<bool>> askMergeSessions(MergeSessionsQuestion question) override;
    QCoro::Task<bool> previewTicket(QString html) override;
    void notice(const QString &message) override;

    void setStrings(AppStrings strings) { _strings = std::move(strings); }

private:
    QPointer<QWidget> _anchor;
    AppStrings _strings;
};
