#include "layoutpass_p.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zedirezov::report {

namespace {

constexpr double Eps = 0.01;

struct Extent
{
    double top = 0;
    double bottom = 0;
};

Extent extentOf(const PreparedItem &item)
{
    if (item.type == PreparedItem::Type::Line)
        return {std::min(item.line.y1(), item.line.y2()), std::max(item.line.y1(), item.line.y2())};
    return {item.rect.top(), item.rect.bottom()};
}

bool straddles(const Extent &e, double cut)
{
    return e.top < cut - Eps && e.bottom > cut + Eps;
}

// Where the first line of a memo starts; none when its lines float in a taller box
// (centred or at the bottom), where a cut would move them.
std::optional<double> firstLineTop(const PreparedItem &item)
{
    const double inner = item.rect.height() - 2 * item.gapY;
    const double free = inner - item.lines.size() * item.lineHeight;
    if (item.vAlign != VAlign::Top && free > 0.5)
        return std::nullopt;
    return item.rect.top() + item.gapY;
}

// The heights in a rich document where it can be cut: tops of lines that no other
// line (of a table cell beside it, say) runs across.
QList<double> richBoundaries(const QTextDocument &doc)
{
    QList<QPair<double, double>> lines;
    const QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *text = block.layout();
        if (!text)
            continue;
        const double top = layout->blockBoundingRect(block).top();
        const QString chars = block.text();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            // A blank line shows nothing to cut through (the empty block Qt keeps before a
            // table even overlaps the block above it).
            if (chars.mid(line.textStart(), line.textLength()).trimmed().isEmpty())
                continue;
            lines.append({top + line.y(), top + line.y() + line.height()});
        }
    }
    // In order of their tops, a top is a boundary when no line that began above it
    // ends below it (one sweep, so that a long document costs no more than its lines).
    std::sort(lines.begin(), lines.end());
    QList<double> out;
    double reach = -1e300; // the lowest bottom of the lines that began above
    qsizetype above = 0;
    for (const auto &[top, bottom] : std::as_const(lines)) {
        for (; above < lines.size() && lines[above].first < top - Eps; ++above)
            reach = std::max(reach, lines[above].second);
        if (reach <= top + Eps && (out.isEmpty() || out.last() < top - Eps))
            out.append(top);
    }
    return out;
}

// The lowest place at or above cut where the item may be cut: cut itself, a line
// boundary above it, or its top when it has to move to the continuation whole.
double cutPoint(const PreparedItem &item, double cut, bool fixed, RichBreaks &known)
{
    const Extent e = extentOf(item);
    switch (item.type) {
    case PreparedItem::Type::Box:
    case PreparedItem::Type::Line: return cut;
    case PreparedItem::Type::Text: {
        if (item.lines.isEmpty())
            return cut;
        const std::optional<double> first = firstLineTop(item);
        if (fixed || item.rotation || !first)
            return e.top;
        const int fit = int(std::floor((cut - *first) / item.lineHeight + 1e-6));
        if (fit >= item.lines.size())
            return cut; // all lines above the cut, only the gap below
        return fit >= 1 ? *first + fit * item.lineHeight : e.top;
    }
    case PreparedItem::Type::Rich: {
        if (!item.document)
            return cut;
        const double origin = item.rect.top() + item.gapY - item.documentOffset; // the document's top in the band
        const double docCut = cut - origin;
        if (docCut >= item.document->size().height() - Eps)
            return cut;
        auto found = known.find(item.document.get());
        if (found == known.end() || found->first.lock() != item.document)
            found = known.insert(item.document.get(), {item.document, richBoundaries(*item.document)});
        // The lowest boundary at or above the cut, below the piece's top.
        const QList<double> &breaks = found->second;
        const auto after = std::upper_bound(breaks.cbegin(), breaks.cend(), docCut + Eps);
        if (after == breaks.cbegin() || origin + *(after - 1) <= e.top + Eps)
            return e.top;
        return origin + *(after - 1);
    }
    default: return e.top; // pictures, shapes, gradients are never cut
    }
}

bool showsSomething(const PreparedItem &item)
{
    return item.fill.isValid() || item.frame.lines || item.brush != Qt::SolidPattern;
}

// The item cut at at (its own cut) for a band cut at cut: the part above, and the
// continuation placed at the top of the band's continuation.
std::pair<PreparedItem, std::optional<PreparedItem>> cutItem(const PreparedItem &item, double at, double cut)
{
    PreparedItem upper = item;
    PreparedItem lower = item;
    const Extent e = extentOf(item);
    if (item.type == PreparedItem::Type::Line) {
        const QLineF l = item.line;
        const double t = (at - l.y1()) / (l.y2() - l.y1());
        const QPointF mid = l.pointAt(t);
        upper.line = l.y1() < l.y2() ? QLineF(l.p1(), mid) : QLineF(mid, l.p2());
        lower.line = (l.y1() < l.y2() ? QLineF(mid, l.p2()) : QLineF(l.p1(), mid)).translated(0, -cut);
        lower.rect.translate(0, -cut);
        return {upper, lower};
    }
    upper.rect.setBottom(at);
    lower.rect = QRectF(item.rect.left(), 0, item.rect.width(), e.bottom - at);
    bool rest = true;
    if (item.type == PreparedItem::Type::Text && !item.lines.isEmpty()) {
        const qsizetype fit = std::min(item.lines.size(),
                                       qsizetype(std::lround((at - *firstLineTop(item)) / item.lineHeight)));
        upper.lines = item.lines.mid(0, fit);
        lower.lines = item.lines.mid(fit);
        upper.styled = item.styled.mid(0, fit);
        lower.styled = item.styled.mid(fit);
        lower.vAlign = VAlign::Top;
        // The continued lines start right at the top, as a rich text's do: the box
        // reaches its gap above it, so that a text split over many pages does not grow.
        lower.rect.setTop(-item.gapY);
        rest = !lower.lines.isEmpty() || showsSomething(item);
    } else if (item.type == PreparedItem::Type::Rich && item.document) {
        lower.documentOffset = item.documentOffset + (at - item.rect.top());
        const double shown = lower.documentOffset - item.gapY;
        rest = shown < item.document->size().height() - Eps || showsSomething(item);
    }
    return {upper, rest ? std::optional<PreparedItem>(lower) : std::nullopt};
}

QRectF clipped(const QRectF &clip, const QRectF &to)
{
    return clip.isValid() ? clip.intersected(to) : to;
}

// An item that cannot be cut and reaches over the cut: the same item above the cut and
// in the continuation, each clipped to its own side of it.
std::pair<PreparedItem, PreparedItem> sliceItem(const PreparedItem &item, double cut)
{
    PreparedItem upper = item;
    upper.clip = clipped(item.clip, QRectF(-1e5, -1e5, 2e5, 1e5 + cut));
    PreparedItem lower = item;
    lower.rect.translate(0, -cut);
    lower.line.translate(0, -cut);
    lower.clip = clipped(item.clip.translated(0, -cut), QRectF(-1e5, 0, 2e5, 1e5));
    return {upper, lower};
}

void moveUp(PreparedItem &item, double by)
{
    item.rect.translate(0, -by);
    item.line.translate(0, -by);
    if (item.clip.isValid())
        item.clip.translate(0, -by);
}

} // namespace

BandSplitter::BandSplitter(LaidBand laid, RichBreaks &known)
    : m_items(std::move(laid.items)),
      m_dependent(size_t(m_items.size()), nullptr),
      m_state(size_t(m_items.size()), State::Waiting),
      m_height(laid.height),
      m_known(known)
{
    for (const auto &[index, memo] : std::as_const(laid.pageDependent))
        m_dependent[size_t(index)] = memo;
    m_order.resize(size_t(m_items.size()));
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = qsizetype(i);
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](qsizetype a, qsizetype b) { return extentOf(m_items[a]).top < extentOf(m_items[b]).top; });
    m_lowestFrom.assign(m_order.size() + 1, -1e300);
    for (size_t j = m_order.size(); j-- > 0;)
        m_lowestFrom[j] = std::max(m_lowestFrom[j + 1], extentOf(m_items[m_order[j]]).bottom);
}

void BandSplitter::reach(double avail)
{
    // What starts lower than the room cannot print here nor be cut: it waits, to be
    // moved up by all the cuts at once when a page reaches it.
    const qsizetype before = qsizetype(m_active.size());
    for (; m_next < qsizetype(m_order.size()); ++m_next) {
        const qsizetype i = m_order[size_t(m_next)];
        if (extentOf(m_items[i]).top - m_shift > avail + Eps)
            break;
        moveUp(m_items[i], m_shift);
        m_state[size_t(i)] = State::Active;
        m_active.push_back(i);
    }
    std::sort(m_active.begin() + before, m_active.end());
    std::inplace_merge(m_active.begin(), m_active.begin() + before, m_active.end());
}

double BandSplitter::chooseCut(double avail)
{
    double cut = avail;
    for (bool moved = true; moved && cut > Eps;) {
        moved = false;
        for (const qsizetype i : m_active) {
            if (!straddles(extentOf(m_items[i]), cut))
                continue;
            const double c = cutPoint(m_items[i], cut, m_dependent[size_t(i)] != nullptr, m_known);
            if (c < cut - Eps) {
                cut = c;
                moved = true;
            }
        }
    }
    return cut;
}

LaidBand BandSplitter::next(double avail, bool forced)
{
    reach(avail);
    double cut = chooseCut(avail);
    if (cut <= Eps) {
        if (!forced)
            return {};
        cut = avail;
    }
    LaidBand first;
    first.height = cut;
    double restHeight = m_height - cut;
    auto toFirst = [&](PreparedItem &&item, qsizetype from) {
        if (ReportObject *memo = m_dependent[size_t(from)])
            first.pageDependent.append({int(first.items.size()), memo});
        first.items.append(std::move(item));
    };
    std::vector<qsizetype> going; // what continues on the next page
    going.reserve(m_active.size());
    for (const qsizetype i : m_active) {
        PreparedItem &item = m_items[i];
        const Extent e = extentOf(item);
        bool printed = false;
        if (!straddles(e, cut)) {
            if (e.bottom <= cut + Eps) {
                toFirst(std::move(item), i);
                printed = true;
            } else {
                moveUp(item, cut);
                restHeight = std::max(restHeight, extentOf(item).bottom);
            }
        } else if (const double at = cutPoint(item, cut, m_dependent[size_t(i)] != nullptr, m_known);
                   at <= e.top + Eps) {
            // Only on a fresh page: what cannot be cut and is taller than the page is
            // drawn in parts, each page showing its own slice of it.
            auto [upper, lower] = sliceItem(item, cut);
            toFirst(std::move(upper), i);
            restHeight = std::max(restHeight, extentOf(lower).bottom);
            item = std::move(lower);
        } else {
            auto [upper, lower] = cutItem(item, at, cut);
            toFirst(std::move(upper), i);
            if (lower) {
                restHeight = std::max(restHeight, extentOf(*lower).bottom);
                item = std::move(*lower);
            } else {
                printed = true;
            }
        }
        if (printed)
            m_state[size_t(i)] = State::Printed;
        else
            going.push_back(i);
    }
    m_active = std::move(going);
    m_shift += cut;
    restHeight = std::max(restHeight, m_lowestFrom[size_t(m_next)] - m_shift);
    m_height = restHeight;
    return first;
}

LaidBand BandSplitter::rest()
{
    LaidBand out;
    out.height = m_height;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_state[size_t(i)] == State::Printed)
            continue;
        if (m_state[size_t(i)] == State::Waiting)
            moveUp(m_items[i], m_shift);
        if (ReportObject *memo = m_dependent[size_t(i)])
            out.pageDependent.append({int(out.items.size()), memo});
        out.items.append(std::move(m_items[i]));
    }
    m_items.clear();
    return out;
}

} // namespace zedirezov::report
