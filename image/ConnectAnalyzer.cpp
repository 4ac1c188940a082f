/*
 * Labels the image with no cap on the number of components and turns each labelled component into
 * an analyser record, keeping the labeller's order.
 */
#include "image/ConnectAnalyzer.h"

#include <algorithm>

#include "image/ComponentLabeller.h"

bool CConnectAnalyzer::Analyze() {
    components_.clear();
    ComponentLimits everything;
    everything.maxLabels = ComponentLimits::kNoLabelCap;
    std::vector<LabelledComponent> found;
    if (!LabelComponents(image_, everything, found)) return false;
    for (const LabelledComponent &c : found) {
        ConnectComponent record;
        record.box = c.box;
        record.box.bottom = std::min(c.box.bottom, image_.height - 1);
        record.pixelCount = c.pixelCount;
        record.label = record.parent = c.label;
        // Taken from the unclipped bottom, so it is the component's true last row even when the
        // box lost that row.
        record.lastRow = c.box.bottom - 1;
        components_.push_back(record);
    }
    return true;
}
