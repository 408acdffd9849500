#pragma once

#include <QList>

#include <memory>
#include <vector>

// Takes ownership of the objects a list operation of the catalog readers
// appended to a caller's list, so that they are deleted on every path.
template <class T>
std::vector<std::unique_ptr<T>> TakeOwnership(const QList<T*>& list)
{
    std::vector<std::unique_ptr<T>> owned;
    owned.reserve(static_cast<std::size_t>(list.size()));
    for (T* item : list)
        owned.emplace_back(item);
    return owned;
}
