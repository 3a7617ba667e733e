/*
 * Turns a font into the ascent and descent of its lines: a family found in a fixed table gets that
 * table's fractions times the em size, any other is measured with QFontMetricsF.
 */
#include "linemetrics_p.h"

#include <QFontMetricsF>
#include <QHash>

namespace zedirezov::report {

LineMetrics lineMetrics(const QFont &font)
{
    // Ascent and descent as fractions of the em (the OS/2 Windows metrics of each font).
    static const QHash<QString, LineMetrics> windows = [] {
        QHash<QString, LineMetrics> t;
        const LineMetrics cjk{0.859, 0.141};
        for (const char16_t *n : {u"宋体", u"simsun", u"新宋体", u"nsimsun", u"黑体", u"simhei", u"仿宋",
                                  u"仿宋_gb2312", u"fangsong", u"楷体", u"楷体_gb2312", u"kaiti", u"隶书", u"幼圆"})
            t.insert(QString::fromUtf16(n), cjk);
        t.insert(QStringLiteral("微软雅黑"), {1.057, 0.264});
        t.insert(QStringLiteral("microsoft yahei"), {1.057, 0.264});
        t.insert(QStringLiteral("arial"), {0.905, 0.212});
        t.insert(QStringLiteral("times new roman"), {0.891, 0.216});
        t.insert(QStringLiteral("tahoma"), {1.000, 0.207});
        t.insert(QStringLiteral("verdana"), {1.005, 0.210});
        t.insert(QStringLiteral("courier new"), {0.833, 0.300});
        t.insert(QStringLiteral("ms sans serif"), {0.875, 0.25});
        t.insert(QStringLiteral("segoe ui"), {1.079, 0.251});
        return t;
    }();
    // The keys are stored in lower case, so the family name is lowered to match them.
    const auto it = windows.constFind(font.family().toLower());
    if (it == windows.cend()) {
        // Measured values are already absolute sizes, so they skip the em scaling below.
        const QFontMetricsF fm(font);
        return {fm.ascent(), fm.descent()};
    }
    // pixelSize() is -1 for a font sized in points, which is then converted at 96 dpi: Arial at 12
    // pt gives an em of 16 and an ascent of 0.905 * 16 = 14.48.
    const double em = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return {it->ascent * em, it->descent * em};
}

} // namespace zedirezov::report
