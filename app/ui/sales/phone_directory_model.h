#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class ZantoApi;

// The recent numbers of the restaurant's line, paged from the back office five at a time, and the
// texts of one entry. Widget-free: the phone directory dialog only draws what this holds.
class PhoneDirectoryModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneDirectoryModel)

public:
    // How close to the end of the list (in pixels) scrolling asks for the next page.
    static constexpr int loadMoreMargin = 160;

    PhoneDirectoryModel(ZantoApi &api, QString callerPhone, QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool loadingMore() const { return _loadingMore; }
    [[nodiscard]] bool hasMore() const { return _hasMore; }
    [[nodiscard]] int nextOffset() const { return _nextOffset; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    [[nodiscard]] const std::vector<Json> &entries() const { return _entries; }

    // A first page (reset) or the next one. Does nothing while a next page is on its way.
    QCoro::Task<> load(bool reset = false);
    void loadInBackground(bool reset = false);
    // The list scrolled to `value` of `maximum`: the next page when near the end and there is one.
    void scrolled(int value, int maximum);

    // The calling dialog's number, normalised (empty when it gave none).
    [[nodiscard]] const QString &callerNumber() const { return _callerNumber; }
    // Whether the entry is for that normalised number (the calling dialog's marks its row).
    [[nodiscard]] static bool isNumber(const Json &entry, const QString &normalisedNumber);

    // The texts of an entry's row.
    [[nodiscard]] static QString shownNumber(const Json &entry);
    [[nodiscard]] static QString title(const Json &entry);
    [[nodiscard]] static QString subtitle(const Json &entry, const QDateTime &now);
    [[nodiscard]] static std::optional<QString> addressLine(const Json &entry);
    [[nodiscard]] static std::optional<QString> ordersLine(const Json &entry);
    [[nodiscard]] static bool hasDetails(const Json &entry);
    [[nodiscard]] static QString callType(const Json &entry);
    // "Aujourd'hui HH:MM" today, else "DD/MM HH:MM"; none when the text is not a date-time.
    [[nodiscard]] static std::optional<QString> formatDate(const Json &value, const QDateTime &now);
    // "12.50 MAD": two decimals, a point, the currency when given.
    [[nodiscard]] static QString orderMoney(const Json &order);
    [[nodiscard]] static int callCount(const Json &entry);

Q_SIGNALS:
    void changed();

private:
    ZantoApi &_api;
    QString _callerNumber;
    bool _loading = true;
    bool _loadingMore = false;
    bool _hasMore = false;
    int _nextOffset = 0;
    int _generation = 0;
    std::optional<QString> _error;
    std::vector<Json> _entries;
};
