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
        const qsizetype fit = std::min(item.lines.size(), qsizetype(std::lround((at - *firstLineTop(item)) / item.lineHeight)));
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

double chooseCut(const LaidBand &laid, const QList<bool> &fixed, double avail, RichBreaks &known)
{
    double cut = avail;
    for (bool moved = true; moved && cut > Eps;) {
        moved = false;
        for (qsizetype i = 0; i < laid.items.size(); ++i) {
            if (!straddles(extentOf(laid.items[i]), cut))
                continue;
            const double c = cutPoint(laid.items[i], cut, fixed[i], known);
            if (c < cut - Eps) {
                cut = c;
                moved = true;
            }
        }
    }
    return cut;
}

// Closes up the items that are left, in their order, with their page-dependent marks.
// The printed items that lead the list go without moving the others (a list drops its
// front in place): a band's items mostly print in their order down the pages.
void dropPrinted(LaidBand &laid, const std::vector<bool> &printed, const QList<ReportObject *> &dependent)
{
    qsizetype leading = 0;
    while (leading < laid.items.size() && printed[size_t(leading)])
        ++leading;
    laid.pageDependent.clear();
    qsizetype kept = leading;
    for (qsizetype i = leading; i < laid.items.size(); ++i) {
        if (printed[size_t(i)])
            continue;
        if (kept != i)
            laid.items[kept] = std::move(laid.items[i]);
        if (dependent[i])
            laid.pageDependent.append({int(kept - leading), dependent[i]});
        ++kept;
    }
    laid.items.resize(kept);
    laid.items.remove(0, leading);
}

} // namespace

// The continuation stays in laid, each item where it is moved up by the cut: only what
// this page prints moves out, so that a band of many pages costs no more per page than
// a look at each of its items.
LaidBand splitBand(LaidBand &laid, double avail, bool forced, RichBreaks &known)
{
    // Memos that show the page number get their text again later: they move whole.
    QList<bool> fixed(laid.items.size(), false);
    QList<ReportObject *> dependent(laid.items.size(), nullptr);
    for (const auto &[index, memo] : laid.pageDependent) {
        fixed[index] = true;
        dependent[index] = memo;
    }
    double cut = chooseCut(laid, fixed, avail, known);
    if (cut <= Eps) {
        if (!forced)
            return {};
        cut = avail;
    }
    LaidBand first;
    first.height = cut;
    double restHeight = laid.height - cut;
    std::vector<bool> printed(size_t(laid.items.size()), false); // wholly on this page
    auto toFirst = [&](PreparedItem &&item, qsizetype from) {
        if (dependent[from])
            first.pageDependent.append({int(first.items.size()), dependent[from]});
        first.items.append(std::move(item));
    };
    for (qsizetype i = 0; i < laid.items.size(); ++i) {
        PreparedItem &item = laid.items[i];
        const Extent e = extentOf(item);
        if (!straddles(e, cut)) {
            if (e.bottom <= cut + Eps) {
                toFirst(std::move(item), i);
                printed[size_t(i)] = true;
            } else {
                item.rect.translate(0, -cut);
                item.line.translate(0, -cut);
                if (item.clip.isValid())
                    item.clip.translate(0, -cut);
                restHeight = std::max(restHeight, extentOf(item).bottom);
            }
            continue;
        }
        const double at = cutPoint(item, cut, fixed[i], known);
        if (at <= e.top + Eps) {
            // Only on a fresh page: what cannot be cut and is taller than the page is
            // drawn in parts, each page showing its own slice of it.
            auto [upper, lower] = sliceItem(item, cut);
            toFirst(std::move(upper), i);
            restHeight = std::max(restHeight, extentOf(lower).bottom);
            item = std::move(lower);
            continue;
        }
        auto [upper, lower] = cutItem(item, at, cut);
        toFirst(std::move(upper), i);
        if (lower) {
            restHeight = std::max(restHeight, extentOf(*lower).bottom);
            item = std::move(*lower);
        } else {
            printed[size_t(i)] = true;
        }
    }
    dropPrinted(laid, printed, dependent);
    laid.height = restHeight;
    return first;
}

} // namespace zedirezov::report
