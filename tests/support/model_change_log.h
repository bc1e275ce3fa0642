#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// Every signal of a list model's updates, in order, as "insert first-last", "remove first-last",
// "move from>to", "change first-last" or "reset": what a view over the model was told.
struct ModelChangeLog
{
    QStringList log;

    explicit ModelChangeLog(QAbstractItemModel &model)
    {
        using namespace Qt::StringLiterals;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex &, int a, int b) {
            log << u"insert %1-%2"_s.arg(a).arg(b);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex &, int a, int b) {
            log << u"remove %1-%2"_s.arg(a).arg(b);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                         [this](const QModelIndex &, int a, int, const QModelIndex &, int to) {
                             log << u"move %1>%2"_s.arg(a).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &a, const QModelIndex &b) {
                             log << u"change %1-%2"_s.arg(a.row()).arg(b.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { log << u"reset"_s; });
    }
};

// The keys of a keyed list model's rows, in order.
template<typename Model>
QStringList rowKeys(const Model &model)
{
    QStringList keys;
    for (int i = 0; i < model.rowCount(); ++i)
        keys << model.index(i).data(Model::KeyRole).toString();
    return keys;
}
