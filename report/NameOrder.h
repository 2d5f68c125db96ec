#pragma once
// The order of names by the name comparison (the locale's case-sensitive collation; case
// decides only between names that are otherwise equal).
#include <QByteArray>
#include <QString>
#include <vector>

namespace report {

struct NamedItem {
    const QString* display;  // what the collation compares
    const QByteArray* raw;   // breaks ties between names that show alike
};

// The positions of `items` in ascending name order. Computes one collation key per item,
// so that tens of thousands of names sort in one pass of cheap comparisons.
std::vector<int> NameOrder(const std::vector<NamedItem>& items);

}  // namespace report
