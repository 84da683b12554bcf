#include "graph/annotationchanges.h"

namespace quedral {

namespace {
// A cross or a text on the chart: not the data point label, not erased, not moved out of sight.
bool placedAnnotation(int index, const GraphAnnotation& a)
{
    return index != kDataPointLabel && (a.type == sgAnnotCross || !a.text.isEmpty()) && !(a.x == 0.0 && a.y == 0.0);
}
} // namespace

QStringList annotationChanges(const std::map<int, GraphAnnotation>& before, const std::map<int, GraphAnnotation>& now)
{
    auto placed = [](const std::map<int, GraphAnnotation>& all, int index) -> const GraphAnnotation* {
        const auto it = all.find(index);
        return it != all.end() && placedAnnotation(index, it->second) ? &it->second : nullptr;
    };
    int added = 0, removed = 0, changed = 0;
    for (const auto& [index, a] : now) {
        const GraphAnnotation* was = placed(before, index);
        if (!placedAnnotation(index, a))
            continue;
        if (!was)
            ++added;
        else if (!(*was == a))
            ++changed;
    }
    for (const auto& [index, a] : before)
        if (placedAnnotation(index, a) && !placed(now, index))
            ++removed;
    QStringList lines;
    const auto line = [&lines](int n, const char* what) {
        if (n > 0)
            lines << QStringLiteral("%1 annotation%2 %3").arg(n).arg(n == 1 ? "" : "s", QLatin1String(what));
    };
    line(added, "added");
    line(removed, "removed");
    line(changed, "changed");
    return lines;
}

} // namespace quedral
