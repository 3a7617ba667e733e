#include "layoutpass_p.h"

#include "common/textcodec.h"
#include "linemetrics_p.h"
#include "memolinecache_p.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/barcode.h"
#include "report/rtf/rtfreader.h"
#include "report/template/reportpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <queue>
#include <vector>

namespace zedirezov::report {

namespace {

// Rich text is laid out at 96 dpi whatever the screen, as the rest of the page.
QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

bool mentionsPage(const QString &text)
{
    return text.contains(QLatin1StringView("page"), Qt::CaseInsensitive);
}

struct Placed
{
    ReportObject *object = nullptr;
    PreparedItem item;
    LaidBand inner; // a subreport's items, relative to its top-left corner
    QRectF design;
    double height = 0;
    double shift = 0;
};

double growthOf(const Placed &p)
{
    return p.height - p.design.height() + p.shift;
}

// The objects above that grew, for those that move only when overlapped: one that
// another spans across with as much growth moves nothing the other does not, so it is
// left out, and a grid of rows keeps about one a column.
class GrownAbove
{
public:
    void add(const Placed *s)
    {
        const double g = growthOf(*s);
        const auto spans = [](const Placed *a, const Placed *b) {
            return a->design.left() <= b->design.left() && a->design.right() >= b->design.right();
        };
        for (const Placed *t : m_grown) {
            if (spans(t, s) && growthOf(*t) >= g)
                return;
        }
        std::erase_if(m_grown, [&](const Placed *t) { return spans(s, t) && growthOf(*t) <= g; });
        m_grown.push_back(s);
    }
    /// The largest growth of those that overlap o across.
    double growthOver(const Placed &o) const
    {
        double most = 0;
        for (const Placed *s : m_grown) {
            if (s->design.left() < o.design.right() && o.design.left() < s->design.right())
                most = std::max(most, growthOf(*s));
        }
        return most;
    }

private:
    std::vector<const Placed *> m_grown;
};

// Objects below one that grew move down by its growth (ShiftMode), in order from the top:
// each by the largest growth of those above it, or of those above that overlap it
// across (WhenOverlapped). One sweep from the top, releasing the objects passed once
// their bottom is above the current top, so that a band of many thousands of objects
// costs no more than their number. The objects keep the template's order, which is
// the order they are painted in.
void shiftBelowGrowth(QList<Placed> &placed)
{
    QList<Placed *> byTop;
    for (Placed &p : placed)
        byTop.append(&p);
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](const Placed *a, const Placed *b) { return a->design.top() < b->design.top(); });
    using Passed = std::pair<double, const Placed *>; // bottom, object
    const auto lowerFirst = [](const Passed &a, const Passed &b) { return a.first > b.first; };
    std::priority_queue<Passed, std::vector<Passed>, decltype(lowerFirst)> passed(lowerFirst);
    double growthAbove = 0;
    GrownAbove grownAbove;
    for (Placed *o : std::as_const(byTop)) {
        for (; !passed.empty() && passed.top().first <= o->design.top() + 0.5; passed.pop()) {
            const Placed *s = passed.top().second;
            if (growthOf(*s) > 0) {
                growthAbove = std::max(growthAbove, growthOf(*s));
                grownAbove.add(s);
            }
        }
        if (o->object->shiftMode == ShiftMode::Always)
            o->shift = growthAbove;
        else if (o->object->shiftMode == ShiftMode::WhenOverlapped)
            o->shift = grownAbove.growthOver(*o);
        passed.emplace(o->design.bottom(), o);
    }
}

// A stretched band grows to its lowest object; a subreport grows any band.
double grownHeight(const QList<Placed> &placed, double designHeight, bool stretched)
{
    double height = designHeight;
    for (const Placed &p : placed) {
        if (stretched || p.object->kind == ObjectKind::Subreport)
            height = std::max(height, p.design.top() + p.shift + p.height);
    }
    return height;
}

// A barcode's data (its Expression's value, or its text with [...] expanded) encoded;
// returns what could not be evaluated or encoded.
QStringList barcodeItem(const ReportObject &o, const ExpressionContext &context, PreparedItem &item)
{
    item.type = PreparedItem::Type::Barcode;
    item.font = o.font;
    item.color = o.fontColor;
    item.rotation = o.rotation;
    QStringList problems;
    QString data;
    if (!o.barcode.expression.trimmed().isEmpty()) {
        QString problem;
        data = Expression::parse(o.barcode.expression).evaluate(context, &problem).toString();
        if (!problem.isEmpty())
            problems.append(problem);
    } else {
        ExpandedText expanded = expandText(o.text, context);
        data = expanded.text;
        problems += expanded.errors;
    }
    if (o.barcode.type == BarcodeType::Unknown)
        problems.append(QStringLiteral("条码类型 %1 不能显示").arg(o.barcode.typeName));
    if (data.isEmpty())
        return problems;
    QString problem;
    std::optional<BarcodeSymbol> symbol = encodeBarcode(o.barcode, data, &problem);
    if (!symbol) {
        problems.append(QStringLiteral("条码 \"%1\" 不能显示: %2").arg(data, problem));
        return problems;
    }
    if (!o.barcode.showText)
        symbol->text.clear();
    item.barcode = std::make_shared<const BarcodeSymbol>(std::move(*symbol));
    return problems;
}

void appendSubreport(Placed &p, double top, LaidBand &laid)
{
    for (auto &[index, memo] : p.inner.pageDependent)
        laid.pageDependent.append({index + int(laid.items.size()), memo});
    for (PreparedItem &item : p.inner.items) {
        item.rect.translate(p.design.left(), top);
        item.line.translate(p.design.left(), top);
        laid.items.append(std::move(item));
    }
}

// A double line (Frame.Style fsDouble) as the two lines it is, each of the pen's width
// and one width apart, about the designed one: every format then draws both.
void appendDoubleLine(PreparedItem item, LaidBand &laid)
{
    item.frame.doubleLine = false;
    const QLineF l = item.line;
    const double length = l.length();
    const QPointF normal = length > 0 ? QPointF(-l.dy(), l.dx()) / length : QPointF(0, 1);
    for (const double side : {-1.0, 1.0}) {
        PreparedItem half = item;
        half.line.translate(normal * side * item.frame.width);
        laid.items.append(std::move(half));
    }
}

// Puts a placed object into the band at its shifted place, with its final height.
void appendPlaced(Placed &p, double designHeight, bool stretched, LaidBand &laid)
{
    double h = p.height;
    const double top = p.design.top() + p.shift;
    if (p.object->stretchMode == StretchMode::MaxHeight)
        h = std::max(h, laid.height - top);
    if (!stretched && designHeight > 0 && top < designHeight)
        h = std::min(h, designHeight - top); // a band that does not stretch cuts its content
    if (p.object->kind == ObjectKind::Subreport) {
        appendSubreport(p, top, laid);
        return;
    }
    p.item.rect = QRectF(p.design.left(), top, p.item.rect.width(), h);
    if (p.item.type == PreparedItem::Type::Line && p.object->stretchMode == StretchMode::MaxHeight
        && p.item.line.dx() == 0)
        p.item.line.setP2(QPointF(p.item.line.x2(), top + h));
    p.item.line.translate(QPointF(0, p.shift));
    if (p.item.type == PreparedItem::Type::Text && mentionsPage(p.object->text))
        laid.pageDependent.append({int(laid.items.size()), p.object});
    if (p.item.type == PreparedItem::Type::Line && p.item.frame.doubleLine)
        appendDoubleLine(std::move(p.item), laid);
    else
        laid.items.append(std::move(p.item));
}

} // namespace

LaidBand LayoutPass::layoutBand(Band &band)
{
    const auto across = m_across.constFind(&band);
    LaidBand laid = across == m_across.cend() ? layoutObjects(band.objects, band.rect.height(), band.stretched)
                                              : layoutAcross(band, *across);
    if (band.fill.isValid() || band.frame.lines) {
        PreparedItem box;
        box.name = band.name;
        box.rect = QRectF(0, 0, band.rect.width(), laid.height);
        box.fill = band.fill;
        box.frame = band.frame;
        laid.items.prepend(box);
        for (auto &dependent : laid.pageDependent)
            ++dependent.first;
    }
    return laid;
}

template <typename Objects>
LaidBand LayoutPass::layoutObjects(const Objects &objects, double designHeight, bool stretched)
{
    QList<Placed> placed;
    for (const auto &o : objects) {
        if (o->kind == ObjectKind::Plain)
            continue; // an unsupported one (cross-table, chart) keeps its box, fill and frame
        m_preparer.raiseBeforePrint(o->name);
        if (!o->visible)
            continue;
        Placed p;
        p.object = &*o;
        p.design = o->rect.normalized();
        double needed = p.design.height();
        if (o->kind == ObjectKind::Subreport) {
            p.inner = layoutSubreport(*o);
            p.height = std::max(p.design.height(), p.inner.height); // it grows the band like stretched text
        } else {
            p.item = objectItem(*o, &needed);
            // Both stretch to their content; MaxHeight then reaches down to the band's bottom.
            const bool grows = o->stretchMode == StretchMode::ActualHeight || o->stretchMode == StretchMode::MaxHeight;
            p.height = grows ? needed : p.design.height();
        }
        m_preparer.raiseAfterPrint(o->name);
        placed.append(std::move(p));
    }
    shiftBelowGrowth(placed);
    LaidBand laid;
    laid.height = grownHeight(placed, designHeight, stretched);
    for (Placed &p : placed)
        appendPlaced(p, designHeight, stretched, laid);
    return laid;
}

template LaidBand LayoutPass::layoutObjects(const std::vector<std::unique_ptr<ReportObject>> &, double, bool);
template LaidBand LayoutPass::layoutObjects(const std::vector<ReportObject *> &, double, bool);

PreparedItem LayoutPass::objectItem(ReportObject &o, double *neededHeight)
{
    PreparedItem item;
    item.name = o.name;
    item.rect = o.rect.normalized();
    item.fill = o.fill;
    item.brush = o.brush;
    item.frame = o.frame;
    item.hint = o.hint;
    switch (o.kind) {
    case ObjectKind::Memo: textItem(o, item, neededHeight); break;
    case ObjectKind::Rich: richItem(o, item, neededHeight); break;
    case ObjectKind::Picture: pictureItem(o, item); break;
    case ObjectKind::Barcode:
        for (const QString &problem : barcodeItem(o, *this, item))
            error(QStringLiteral("%1: %2").arg(o.name, problem));
        break;
    case ObjectKind::Line: {
        item.type = PreparedItem::Type::Line;
        const QRectF r = o.rect;
        if (o.diagonal || (r.width() != 0 && r.height() != 0))
            item.line = QLineF(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
        else
            item.line = QLineF(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
        if (!o.frame.lines && o.frame.width <= 0)
            item.frame.width = 1;
        break;
    }
    case ObjectKind::Shape:
        item.type = PreparedItem::Type::Shape;
        item.shape = o.shape;
        item.curve = o.curve;
        break;
    case ObjectKind::Gradient:
        item.type = PreparedItem::Type::Gradient;
        item.beginColor = o.beginColor;
        item.endColor = o.endColor;
        item.horizontalGradient = o.horizontalGradient;
        break;
    default: break;
    }
    return item;
}

MemoText LayoutPass::expandMemoText(const ReportObject &o)
{
    const ExpressionDelimiters delimiters = ExpressionDelimiters::parse(o.expressionDelimiters);
    const bool expand = o.allowExpressions && delimiters.enabled();
    auto expanded = [&](const QString &text) {
        if (!expand)
            return text;
        ExpandedText e = expandText(text, *this, delimiters, o.displayFormat);
        for (const QString &problem : std::as_const(e.errors))
            error(QStringLiteral("%1: %2").arg(o.name, problem));
        return e.text;
    };
    MemoText out;
    if (o.allowHtmlTags) {
        // Tags are not looked for inside expressions: [<ds."field">] is one.
        QList<std::pair<qsizetype, qsizetype>> ranges;
        for (const TextExpression &e : expand ? findExpressions(o.text, delimiters) : QList<TextExpression>())
            ranges.append({e.start, e.length});
        out = parseHtmlTags(o.text, ranges, expanded);
    } else
        out.text = normalLineEnds(expanded(o.text));
    if (o.hideZeros && out.text.trimmed() == u"0")
        return {};
    return out;
}

MemoBreaking LayoutPass::memoBreaking(const ReportObject &o)
{
    return {o.wordWrap && !o.autoWidth, o.stretchMode != StretchMode::DontStretch, o.lineSpacing};
}

QVariant LayoutPass::memoValue(const ReportObject &o, const QString &expanded)
{
    // A memo that is one expression has that expression's value; any other has its text.
    const QString text = o.text.trimmed();
    const QList<TextExpression> found = findExpressions(text, ExpressionDelimiters::parse(o.expressionDelimiters));
    if (found.size() != 1 || found[0].start != 0 || found[0].length != text.size())
        return expanded;
    return Expression::parse(found[0].source).evaluate(*this);
}

void LayoutPass::applyHighlight(const ReportObject &o, const QString &expanded, PreparedItem &item)
{
    const QString &condition = o.highlight.condition;
    if (condition.trimmed().isEmpty())
        return;
    m_memoValue = memoValue(o, expanded);
    QString problem;
    const QVariant result = Expression::parse(condition).evaluate(*this, &problem);
    m_memoValue.reset();
    if (!problem.isEmpty()) {
        error(QStringLiteral("%1: %2").arg(o.name, problem));
        return;
    }
    const bool on = result.typeId() == QMetaType::Bool ? result.toBool() : result.toDouble() != 0;
    if (!on)
        return;
    // The highlight's own font and colour replace the memo's where it gives them.
    item.font = o.highlight.font.appliedTo(item.font, &item.color);
    if (o.highlight.fill)
        item.fill = *o.highlight.fill;
}

void LayoutPass::textItem(ReportObject &o, PreparedItem &item, double *neededHeight)
{
    item.type = PreparedItem::Type::Text;
    item.font = o.font;
    item.color = o.fontColor;
    item.hAlign = o.hAlign;
    item.vAlign = o.vAlign;
    item.gapX = o.gapX;
    item.gapY = o.gapY;
    item.rotation = o.rotation;
    item.clipped = o.clipped;
    const LineMetrics metrics = lineMetrics(o.font);
    item.ascent = metrics.ascent;
    item.lineHeight = metrics.ascent + metrics.descent + o.lineSpacing;
    MemoText text = expandMemoText(o);
    const QString designed = o.text;
    m_preparer.raiseAfterData(o.name);
    if (o.text != designed) {
        // A text the script puts in after the data prints as it is, this once.
        if (o.allowHtmlTags)
            text = parseHtmlTags(o.text, {}, [](const QString &t) { return t; });
        else
            text = MemoText{normalLineEnds(o.text), {}};
        o.text = designed;
    }
    applyHighlight(o, text.text, item);
    MemoLineCache::shared().breakLines(text, item, memoBreaking(o));
    if (o.autoWidth) {
        // The box takes the width of its longest line.
        double width = 0;
        for (qsizetype i = 0; i < item.lines.size(); ++i)
            width = std::max(width, lineWidth(item, i));
        item.rect.setWidth(width + 2 * item.gapX);
    }
    *neededHeight = item.lines.size() * item.lineHeight + 2 * item.gapY;
}

void LayoutPass::richItem(ReportObject &o, PreparedItem &item, double *neededHeight)
{
    item.type = PreparedItem::Type::Rich;
    item.gapX = o.gapX;
    item.gapY = o.gapY;
    QByteArray source = o.rtf;
    if (!o.dataField.isEmpty()) {
        const QVariant v = field(o.dataSetName, o.dataField).value_or(QVariant());
        if (v.typeId() == QMetaType::QByteArray)
            source = v.toByteArray();
        else {
            // The database layer gives text: RTF goes back to the code page its \'hh escapes assume.
            const QString s = v.toString();
            source = s.trimmed().startsWith(QLatin1StringView("{\\rtf")) ? encodeGbk(s) : s.toUtf8();
        }
    }
    std::shared_ptr<QTextDocument> doc(RtfReader::toDocument(source, o.font).release());
    doc->documentLayout()->setPaintDevice(layoutDevice());
    doc->setDocumentMargin(0);
    const ExpressionDelimiters delimiters = ExpressionDelimiters::parse(o.expressionDelimiters);
    if (o.allowExpressions && delimiters.enabled()) {
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            const QList<TextExpression> found = findExpressions(text, delimiters);
            for (qsizetype i = found.size(); i-- > 0;) {
                const TextExpression &e = found[i];
                ExpandedText value = expandText(text.mid(e.start, e.length), *this, delimiters);
                for (const QString &problem : std::as_const(value.errors))
                    error(QStringLiteral("%1: %2").arg(o.name, problem));
                QTextCursor cursor(doc.get());
                cursor.setPosition(block.position() + int(e.start));
                cursor.setPosition(block.position() + int(e.start + e.length), QTextCursor::KeepAnchor);
                cursor.insertText(value.text);
            }
        }
    }
    doc->setTextWidth(std::max(1.0, o.rect.width() - 2 * o.gapX));
    item.document = doc;
    *neededHeight = doc->size().height() + 2 * o.gapY;
}

void LayoutPass::pictureItem(ReportObject &o, PreparedItem &item)
{
    item.type = PreparedItem::Type::Picture;
    item.keepAspectRatio = o.keepAspectRatio;
    item.stretched = o.stretched;
    item.center = o.center;
    item.picture = o.picture;
    if (o.dataField.isEmpty())
        return;
    const QVariant v = field(o.dataSetName, o.dataField).value_or(QVariant());
    const QByteArray bytes = v.toByteArray();
    if (bytes.isEmpty())
        return;
    QString problem;
    item.picture = ReportPicture::fromFile(bytes, &problem);
    if (item.picture.isNull())
        error(QStringLiteral("图片 %1 不能显示: %2").arg(o.name, problem));
}

} // namespace zedirezov::report
