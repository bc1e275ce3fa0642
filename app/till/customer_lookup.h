#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class CustomerRepository;
class ZantoApi;

// Finds the customer behind a phone number for one dialog: first the local exact match, then the
// local search, then the back office, whose records are all stored locally. A number that several
// customers share gives no profile until staff pick one of them among the suggestions. Look-ups
// can overlap; only the latest look-up or reset changes the state, so a slow answer for an old
// number never replaces the answer for the number on screen.
class CustomerLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerLookup)

public:
    // qualifies: whether a trimmed phone text is worth a look-up (else the state is reset).
    CustomerLookup(CustomerRepository &repository, ZantoApi &api, int debounceMs,
                   std::function<bool(const QString &)> qualifies, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<Json> &profile() const { return _profile; }
    [[nodiscard]] const std::vector<Json> &suggestions() const { return _suggestions; }
    [[nodiscard]] bool searching() const { return _searching; }
    [[nodiscard]] int sequence() const { return _lookupSeq; }
    [[nodiscard]] int debounceMs() const { return _debounce.interval(); }
    [[nodiscard]] bool debouncePending() const { return _debounce.isActive(); }

    // The phone text changed: the look-up (or reset) runs once typing pauses.
    void phoneEdited(const QString &text);
    // The look-up (or reset) on this text at once, without waiting. `chosen` is the customer staff
    // picked among suggestions: it settles a number that several customers share.
    void runNow(const QString &text, std::optional<qint64> chosen = std::nullopt);
    // Drops the suggestions (a suggestion or a number was picked).
    void clearSuggestions();
    // The dialog closes: nothing pending may fire any more.
    void cancel();

    // The look-up itself, for tests and callers that wait for it.
    QCoro::Task<> lookup(QString text, std::optional<qint64> chosen = std::nullopt);

Q_SIGNALS:
    // A look-up started (the dialog clears its error).
    void started();
    // The state changed; redraw.
    void changed();
    // A look-up's results were applied; profileFound tells whether a profile came with them.
    void applied(bool profileFound);

private:
    void _reset();

    CustomerRepository &_repository;
    ZantoApi &_api;
    std::function<bool(const QString &)> _qualifies;
    QTimer _debounce;
    QString _pendingText;
    std::optional<Json> _profile;
    std::vector<Json> _suggestions;
    bool _searching = false;
    int _lookupSeq = 0;
};
