#include "rtfframes_p.h"

#include "report/render/preparedreport.h"
#include "report/render/textlines.h"

#include <QFontMetricsF>

namespace zedirezov::report {

QRectF widenedFrame(const PreparedItem &it, const QRectF &frame, qsizetype first, qsizetype end)
{
    // A line as wide as the box or wider (the renderer lets it reach into the gaps, or past
    // the box where it is not clipped) would break anew in a reader: such a frame is widened
    // away from the alignment, with room for a reader's rounding, so the text stays where it is.
    const QFontMetricsF fm(it.font);
    const bool plain = it.styled.isEmpty() && it.scaleX == 1;
    double widest = 0;
    for (qsizetype i = first; i < end; ++i) {
        // A justified line is spread to the frame's width: it keeps the box's.
        if (i < it.styled.size() && it.styled[i].justified)
            continue;
        widest = std::max(widest, plain ? fm.horizontalAdvance(it.lines[i]) : lineWidth(it, i));
    }
    return widenedFrame(frame, widest, it.hAlign);
}

QRectF widenedFrame(const QRectF &frame, double lineWidth, HAlign align)
{
    const double needed = lineWidth * 1.04 + 2;
    if (needed <= frame.width())
        return frame;
    QRectF out = frame;
    if (align == HAlign::Right)
        out.setLeft(frame.right() - needed);
    else if (align == HAlign::Center)
        out = QRectF(frame.center().x() - needed / 2, frame.top(), needed, frame.height());
    else
        out.setWidth(needed);
    return out;
}

} // namespace zedirezov::report
