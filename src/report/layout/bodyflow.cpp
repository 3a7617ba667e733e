#include "layoutpass_p.h"

#include "report/layout/preparer.h"

#include <algorithm>

namespace zedirezov::report {

namespace {

bool isBodyBand(BandKind k)
{
    return k == BandKind::MasterData || k == BandKind::DetailData || k == BandKind::Header || k == BandKind::Footer
        || k == BandKind::GroupHeader || k == BandKind::GroupFooter;
}

bool isDataBand(BandKind k)
{
    return k == BandKind::MasterData || k == BandKind::DetailData;
}

bool isHeader(BandKind k)
{
    return k == BandKind::Header || k == BandKind::GroupHeader;
}

} // namespace

// The data bands once per record, with the headers and footers that belong to them:
// a header (group header) to the data band below it, a footer to the one above.
std::vector<BodyStep> LayoutPass::bodySteps(TemplatePage &page) const
{
    std::vector<Band *> body;
    for (const auto &b : page.bands) {
        if (isBodyBand(b->kind) && !b->vertical)
            body.push_back(b.get());
    }
    std::stable_sort(body.begin(), body.end(), [](Band *a, Band *b) { return a->rect.top() < b->rect.top(); });
    std::vector<BodyStep> steps;
    for (size_t i = 0; i < body.size(); ++i) {
        Band &band = *body[i];
        if (isDataBand(band.kind)) {
            const int n = records(band);
            for (int row = 1; row <= n; ++row)
                steps.push_back({&band, &band, row, n});
            continue;
        }
        Band *owner = nullptr;
        if (isHeader(band.kind)) {
            for (size_t j = i + 1; j < body.size() && !owner; ++j)
                owner = isDataBand(body[j]->kind) ? body[j] : nullptr;
        } else {
            for (size_t j = i; j-- > 0 && !owner;)
                owner = isDataBand(body[j]->kind) ? body[j] : nullptr;
        }
        if (owner && records(*owner) > 0)
            steps.push_back({&band, owner, 1, 1});
    }
    return steps;
}

namespace {

using Steps = std::vector<BodyStep>;

// The steps after which the groups kept together from step k on end: a header's
// whole table (KeepTogether), the headers above a data band with its first record
// (KeepHeader), a record with its children (KeepTogether), the last record with
// the footers below it (KeepFooter).
QList<qsizetype> keptFrom(const Steps &steps, qsizetype k, const QHash<const Band *, qsizetype> &tableEnd)
{
    const auto &step = steps[size_t(k)];
    const qsizetype end = tableEnd.value(step.owner, k);
    QList<qsizetype> ends;
    if (isHeader(step.band->kind)) {
        if (step.band->keepTogether)
            ends.append(end);
        const bool firstHeader = k == 0 || steps[size_t(k - 1)].owner != step.owner;
        if (step.owner->keepHeader && firstHeader) {
            qsizetype record = k + 1;
            while (record < end && steps[size_t(record)].band != step.owner)
                ++record;
            ends.append(record);
        }
    } else if (isDataBand(step.band->kind)) {
        if (step.band->keepTogether)
            ends.append(k);
        if (step.band->keepFooter && step.row == step.rows && end > k)
            ends.append(end);
    }
    return ends;
}

} // namespace

void LayoutPass::runBody(TemplatePage &page)
{
    const std::vector<BodyStep> steps = bodySteps(page);
    QHash<const Band *, qsizetype> tableEnd; // the last step of each data band's table
    for (qsizetype k = 0; k < qsizetype(steps.size()); ++k)
        tableEnd[steps[size_t(k)].owner] = k;
    m_keep.reset();
    m_keepDepth = 0;
    QList<qsizetype> keepEnds;
    for (qsizetype k = 0; k < qsizetype(steps.size()); ++k) {
        const BodyStep &step = steps[size_t(k)];
        for (qsizetype end : keptFrom(steps, k, tableEnd)) {
            beginKeep();
            keepEnds.append(end);
        }
        m_line = step.row;
        printChain(*step.band, BandRole::Body);
        if (step.band->reprintOnNewPage && isHeader(step.band->kind))
            m_reprints.append(
                {step.band, tableEnd.value(step.owner, k), m_out->pages.size() - 1, m_out->pages.last().items.size()});
        while (keepEnds.removeOne(k))
            endKeep();
        m_reprints.removeIf([k](const Reprint &r) { return r.until == k; });
    }
    m_line = 1;
    m_reprints.clear();
}

void LayoutPass::beginKeep()
{
    if (m_keepDepth++ > 0)
        return; // the outer group moves the inner one with it
    // A group that starts at the top of its page (column) gains nothing by moving.
    if (m_bodyOnPage)
        m_keep = KeepMark{m_out->pages.size() - 1, m_out->pages.last().items.size(), m_pageDependent.size(), m_cursor,
                          m_column};
    else
        m_keep.reset();
}

void LayoutPass::endKeep()
{
    if (m_keepDepth > 0 && --m_keepDepth == 0)
        m_keep.reset();
}

// Takes what the kept group has printed on this page (column) to the next one, under
// that page's top; the band that did not fit follows it there. Once only per group.
bool LayoutPass::moveKept(bool inColumns)
{
    const qsizetype page = m_out->pages.size() - 1;
    if (!m_keep || m_keep->page != page || m_keep->column != m_column
        || m_out->pages[page].items.size() <= m_keep->items)
        return false;
    const KeepMark mark = *std::exchange(m_keep, std::nullopt);
    QList<PreparedItem> &items = m_out->pages[page].items;
    QList<PreparedItem> kept = items.mid(mark.items);
    items.resize(mark.items);
    const auto dependent = m_pageDependent.mid(mark.dependent);
    m_pageDependent.resize(mark.dependent);
    const double height = m_cursor - mark.cursor;
    const double fromX = columnOffset();
    m_movingKept = mark;
    breakPage(inColumns);
    m_movingKept.reset();
    const QPointF by(columnOffset() - fromX, m_cursor - mark.cursor);
    PreparedPage &to = m_out->pages.last();
    const qsizetype base = to.items.size();
    for (PreparedItem &item : kept) {
        item.rect.translate(by);
        item.line.translate(by);
        if (item.clip.isValid())
            item.clip.translate(by);
        to.items.append(std::move(item));
    }
    for (const auto &[from, index, memo] : dependent)
        m_pageDependent.append({int(m_out->pages.size()) - 1, int(base + index - mark.items), memo});
    m_cursor += height;
    m_columnBottom = std::max(m_columnBottom, m_cursor);
    m_bodyOnPage = true;
    return true;
}

// The headers whose tables go on, at the top of the new page (column). A repeat that
// leaves no room for the body is left out: it printed in full where its table began.
void LayoutPass::reprintHeaders()
{
    for (const Reprint &r : std::as_const(m_reprints)) {
        if (m_movingKept && r.page == m_movingKept->page && r.itemsAfter > m_movingKept->items)
            continue; // it moves to this page with the group kept with it
        m_preparer.raiseBeforePrint(r.band->name);
        if (!r.band->visible)
            continue;
        LaidBand laid = layoutBand(*r.band);
        if (fitsHere(laid.height))
            placeBand(*r.band, laid, true);
    }
    m_bodyTop = m_cursor;
}

} // namespace zedirezov::report
