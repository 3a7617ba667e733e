#include "layoutpass_p.h"

#include "report/layout/preparer.h"

#include <algorithm>

namespace zedirezov::report {

// Vertical bands (Vertical="True") print across: each band that lies over them repeats,
// once per record of the vertical band, the objects within that band's column, one
// column after the other from the left, as a calendar's days run across its weeks.

namespace {

// The vertical band whose column holds the object whole, or -1.
qsizetype columnOf(const ReportObject &o, const std::vector<Band *> &verticals)
{
    const QRectF r = o.rect.normalized();
    for (size_t v = 0; v < verticals.size(); ++v) {
        const QRectF column = verticals[v]->rect;
        if (r.left() >= column.left() - 0.5 && r.right() <= column.right() + 0.5)
            return qsizetype(v);
    }
    return -1;
}

bool crossesColumns(const Band &band, const std::vector<Band *> &verticals)
{
    return std::any_of(band.objects.cbegin(), band.objects.cend(),
                       [&](const auto &o) { return columnOf(*o, verticals) >= 0; });
}

// The cell's items put into the band dx further right.
void appendShifted(LaidBand &cell, double dx, LaidBand &laid)
{
    for (auto &[index, memo] : cell.pageDependent)
        laid.pageDependent.append({index + int(laid.items.size()), memo});
    for (PreparedItem &item : cell.items) {
        item.rect.translate(dx, 0);
        item.line.translate(dx, 0);
        laid.items.append(std::move(item));
    }
    laid.height = std::max(laid.height, cell.height);
}

} // namespace

void LayoutPass::findVerticalBands()
{
    for (const auto &page : m_report.pages) {
        std::vector<Band *> verticals;
        for (const auto &band : page->bands) {
            if (band->vertical && band->visible)
                verticals.push_back(band.get());
        }
        if (verticals.empty())
            continue;
        std::stable_sort(verticals.begin(), verticals.end(),
                         [](const Band *a, const Band *b) { return a->rect.left() < b->rect.left(); });
        for (const auto &band : page->bands) {
            if (!band->vertical && crossesColumns(*band, verticals))
                m_across.insert(band.get(), verticals);
        }
    }
}

LaidBand LayoutPass::layoutAcross(Band &band, const std::vector<Band *> &verticals)
{
    std::vector<ReportObject *> fixed;
    std::vector<std::vector<ReportObject *>> cells(verticals.size());
    for (const auto &o : band.objects) {
        const qsizetype v = columnOf(*o, verticals);
        (v < 0 ? fixed : cells[size_t(v)]).push_back(o.get());
    }
    LaidBand laid = layoutObjects(fixed, band.rect.height(), band.stretched);
    double x = 0;
    for (size_t v = 0; v < verticals.size(); ++v) {
        Band &column = *verticals[v];
        const int n = records(column);
        for (int row = 1; row <= n; ++row) {
            m_preparer.raiseBeforePrint(column.name);
            if (!column.visible)
                continue;
            LaidBand cell = layoutObjects(cells[v], band.rect.height(), band.stretched);
            appendShifted(cell, x - column.rect.left(), laid);
            m_preparer.raiseAfterPrint(column.name);
            x += column.rect.width();
        }
    }
    return laid;
}

} // namespace zedirezov::report
