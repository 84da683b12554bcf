#pragma once
// What became of the crosses and texts placed on a chart between two states of its graph
// annotations, as the evidence report and the close question state it.
#include <QStringList>
#include <map>

#include "chart/chartmodel.h"

namespace quedral {

// Annotation 2 labels a data point (the hot spot under the pointer): not one the user placed.
inline constexpr int kDataPointLabel = 2;

// "1 annotation added", "2 annotations removed", "1 annotation changed" (only the lines that
// apply). The data point label and annotations moved out of sight do not count.
QStringList annotationChanges(const std::map<int, GraphAnnotation>& before, const std::map<int, GraphAnnotation>& now);

} // namespace quedral
