#pragma once

#include <QHash>

#include <utility>

// Values kept in two generations of at most GenerationSize each: one found in the older moves to
// the newer, and when the newer is full the older is dropped and the newer takes its place. What
// comes back again and again stays; what came once leaves a generation later; and a full cache
// never lets go of everything at once, so what it saves is never all paid again in one go.
template<typename Key, typename Value, qsizetype GenerationSize>
class TwoGenerationCache final
{
public:
    [[nodiscard]] Value *find(const Key &key)
    {
        if (const auto found = _newer.find(key); found != _newer.end())
            return &*found;
        const auto older = _older.find(key);
        if (older == _older.end())
            return nullptr;
        Value value = std::move(*older);
        _older.erase(older);
        return &keep(key, std::move(value));
    }

    Value &keep(Key key, Value value)
    {
        if (_newer.size() >= GenerationSize) {
            _older = std::move(_newer);
            _newer.clear();
        }
        return *_newer.insert(std::move(key), std::move(value));
    }

    void clear()
    {
        _newer.clear();
        _older.clear();
    }
    [[nodiscard]] qsizetype size() const { return _newer.size() + _older.size(); }

private:
    QHash<Key, Value> _newer;
    QHash<Key, Value> _older;
};
