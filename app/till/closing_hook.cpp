/*
 * Keeps the latest action with its owner's address, which is compared but never dereferenced here.
 */
#include "closing_hook.h"

void ClosingHook::set(const void *owner, Action action)
{
    _owner = owner;
    _action = std::move(action);
}

void ClosingHook::clear(const void *owner)
{
    if (_owner != owner)
        return;
    _owner = nullptr;
    _action = {};
}
