#pragma once

#include "core/json.h"
#include "ui/kit/keyed_list_model.h"

#include <QDateTime>

#include <optional>
#include <span>
#include <vector>

// What one entry of the phone directory shows, already worded, and the entry a pick hands back.
struct PhoneDirectoryRow
{
    QString key;
    // The entry's place in the log, which names its row.
    int index = 0;
    Json entry;
    QString title;
    QString subtitle;
    std::optional<QString> addresses;
    std::optional<QString> orders;
    QString callType;
    bool selected = false;

    friend bool operator==(const PhoneDirectoryRow &, const PhoneDirectoryRow &) = default;
};

// Everything the directory's rows are worded from.
struct PhoneDirectoryListInputs
{
    std::span<const Json> entries;
    // The calling dialog's number, normalised; its entry is shown selected.
    QString callerNumber;
    // "Today" of the last-call dates.
    QDateTime now;
};

// The rows of the phone directory, one per entry received, in the server's order. Each update
// words every row again and reports only the difference, by key: "number:" and the entry's number
// (the dialled form when it has no other), "entry:" and its place when it has neither, and "#" and
// a count for a number met again further down the log.
class PhoneDirectoryListModel final : public KeyedListModel<PhoneDirectoryRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneDirectoryListModel)

public:
    explicit PhoneDirectoryListModel(QObject *parent = nullptr);
    ~PhoneDirectoryListModel() override;

    [[nodiscard]] static std::vector<PhoneDirectoryRow> rowsFor(const PhoneDirectoryListInputs &inputs);

    void update(const PhoneDirectoryListInputs &inputs);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
};
