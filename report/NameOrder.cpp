/*
 * Sorts positions instead of the items, comparing collation keys computed beforehand and then the
 * raw bytes.
 */
#include "report/NameOrder.h"

#include "platform/Regional.h"

#include <algorithm>

namespace report {

std::vector<int> NameOrder(const std::vector<NamedItem>& items)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items.size());
    for (const NamedItem& item : items)
        keys.push_back(platform::NameSortKey(*item.display));

    std::vector<int> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Keys are looked up by original position, so they stay put while the indices move. Items
    // equal in both key and bytes keep their given order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const size_t ia = static_cast<size_t>(a);
        const size_t ib = static_cast<size_t>(b);
        const int c = keys[ia].compare(keys[ib]);
        if (c != 0)
            return c < 0;
        return *items[ia].raw < *items[ib].raw;
    });
    return order;
}

}  // namespace report
