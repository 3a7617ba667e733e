#include "layoutpass_p.h"

namespace zedirezov::report {

// SUM, COUNT, AVG, MIN and MAX over the band they name, as this pass prints it.

std::optional<QVariant> LayoutPass::aggregate(const AggregateCall &call) const
{
    const Band *band = call.band.isEmpty() ? nullptr : m_report.findBand(call.band);
    if (!band)
        return ExpressionContext::aggregate(call);
    // Flag 1 counts the rows of a hidden band as well.
    const bool counted = band->visible || (call.flags & 1);
    const int rows = counted ? records(*band) : 0;
    if (call.function == AggregateFunction::Count)
        return QVariant(qint64(rows));
    // A band that printed no row gives 0, whatever its rows would have held.
    if (rows == 0)
        return QVariant(qint64(0));
    return ExpressionContext::aggregate(call);
}

} // namespace zedirezov::report
