#include "layoutpass_p.h"

#include "memolinecache_p.h"

#include "common/failure.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zedirezov::report {

namespace {

constexpr double PxPerMm = 96.0 / 25.4;
// A runaway template (a band taller than the paper, a hook that keeps adding) stops here.
constexpr int MaxPages = 2000;
constexpr int MaxChildChain = 50;

Band *firstOf(TemplatePage &page, BandKind kind)
{
    for (const auto &b : page.bands) {
        if (b->kind == kind)
            return b.get();
    }
    return nullptr;
}

// The page's back picture on a sheet of the whole paper: the designer draws the
// form over the printable area, inside the margins, where the objects lie too.
QImage backgroundOnPaper(const TemplatePage &tp)
{
    const QImage picture = tp.backPicture.image();
    const double width = tp.paperWidth - tp.leftMargin - tp.rightMargin;
    const double height = tp.paperHeight - tp.topMargin - tp.bottomMargin;
    const bool noMargins = tp.leftMargin == 0 && tp.topMargin == 0 && tp.rightMargin == 0 && tp.bottomMargin == 0;
    if (picture.isNull() || noMargins || width <= 0 || height <= 0)
        return picture;
    const double xPerMm = picture.width() / width;
    const double yPerMm = picture.height() / height;
    const QSize size(qRound(tp.paperWidth * xPerMm), qRound(tp.paperHeight * yPerMm));
    if (size.isEmpty() || qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return picture;
    QImage sheet(size, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(QPointF(tp.leftMargin * xPerMm, tp.topMargin * yPerMm), picture);
    return sheet;
}

} // namespace

LayoutPass::LayoutPass(Preparer &preparer, int firstPassPages)
    : m_preparer(preparer), m_report(preparer.report()), m_firstPassPages(firstPassPages)
{
    findVerticalBands();
}

void LayoutPass::run(PreparedReport &out)
{
    m_out = &out;
    m_preparer.beginPass(*this);
    for (const auto &page : m_report.pages) {
        if (page->visible && !m_report.subreportPages.contains(page->name, Qt::CaseInsensitive))
            runPage(*page);
    }
    m_totalPages = int(out.pages.size());
    fillInPageNumbers();
}

void LayoutPass::runPage(TemplatePage &page)
{
    m_templatePage = &page;
    m_firstOfTemplatePage = true;
    m_breakBeforeBody = false;
    m_preparer.raisePageBeforePrint(page.name);
    startPage();
    if (m_preparer.buildsManually(page.name))
        m_preparer.manualBuild(page.name); // the script prints the bands with Engine.ShowBand
    else
        runBody(page);
    if (Band *summary = firstOf(page, BandKind::ReportSummary)) {
        // The summary spans the page, under the longest column.
        m_column = 0;
        m_cursor = m_columnBottom;
        printChain(*summary, BandRole::Body);
    }
    finishPage(true);
}

Band *LayoutPass::childOf(const Band &band) const
{
    if (band.child.isEmpty())
        return nullptr;
    Band *child = m_report.findBand(band.child);
    return child && child->kind == BandKind::Child && child != &band ? child : nullptr;
}

LaidBand LayoutPass::layoutSubreport(const ReportObject &o)
{
    // The named page's title, data bands and summary, stacked inside the object.
    LaidBand laid;
    TemplatePage *page = nullptr;
    for (const auto &p : m_report.pages) {
        if (p->name.compare(o.subreportPage, Qt::CaseInsensitive) == 0)
            page = p.get();
    }
    if (!page || page == m_templatePage || m_subreportDepth >= 4)
        return laid;
    ++m_subreportDepth;
    auto stack = [&](Band &first) {
        int depth = 0;
        for (Band *band = &first; band && depth < MaxChildChain; band = childOf(*band), ++depth) {
            m_preparer.raiseBeforePrint(band->name);
            if (!band->visible)
                continue;
            LaidBand part = layoutBand(*band);
            for (auto &[index, memo] : part.pageDependent)
                laid.pageDependent.append({index + int(laid.items.size()), memo});
            for (PreparedItem &item : part.items) {
                item.rect.translate(band->rect.left(), laid.height);
                item.line.translate(band->rect.left(), laid.height);
                laid.items.append(std::move(item));
            }
            laid.height += part.height;
        }
    };
    if (Band *title = firstOf(*page, BandKind::ReportTitle))
        stack(*title);
    const int line = m_line;
    for (const BodyStep &step : bodySteps(*page)) {
        m_line = step.row;
        stack(*step.band);
    }
    m_line = line;
    if (Band *summary = firstOf(*page, BandKind::ReportSummary))
        stack(*summary);
    --m_subreportDepth;
    return laid;
}

int LayoutPass::records(const Band &band) const
{
    if (band.dataSetName.isEmpty())
        return band.rowCount;
    const DataProvider *data = m_preparer.data();
    if (data && data->hasDataSet(band.dataSetName))
        return data->recordCount(band.dataSetName);
    // A database component of the designer's that the host does not stand in for:
    // no rows, but the empty ones that RowCount asks for.
    return m_report.isDataComponent(band.dataSetName) ? band.rowCount : 0;
}

void LayoutPass::startPage()
{
    const bool firstHere = std::exchange(m_firstOfTemplatePage, false);
    openPage(firstHere);
    if (m_bareStart) {
        // A page header that did not fit goes on here, in place of this page's own top.
        m_column = 0;
        m_columnTop = m_columnBottom = m_bodyTop = m_cursor;
        return;
    }
    printPageTop(firstHere);
}

// A new sheet with what lies on every page: background, overlay, objects outside bands.
void LayoutPass::openPage(bool firstHere)
{
    if (m_out->pages.size() >= MaxPages)
        throw Failure(QStringLiteral("报表超过 %1 页, 准备已停止").arg(MaxPages));
    TemplatePage &tp = *m_templatePage;
    PreparedPage page;
    page.widthMm = tp.paperWidth;
    page.heightMm = tp.paperHeight;
    page.marginsMm = QMarginsF(tp.leftMargin, tp.topMargin, tp.rightMargin, tp.bottomMargin);
    if (m_backgroundOf != &tp) {
        m_background = backgroundOnPaper(tp);
        m_backgroundOf = &tp;
    }
    page.background = m_background;
    m_out->pages.append(page);
    m_pageNumber = int(m_out->pages.size());
    if (firstHere)
        m_templatePageStart = m_pageNumber;
    m_bodyOnPage = false;
    m_cursor = tp.topMargin * PxPerMm;
    const QPointF origin(tp.leftMargin * PxPerMm, tp.topMargin * PxPerMm);
    m_footerTop = (tp.paperHeight - tp.bottomMargin) * PxPerMm;
    if (Band *footer = firstOf(tp, BandKind::PageFooter); footer && (footer->printOnFirstPage || !firstHere))
        m_footerTop -= footer->rect.height();
    if (Band *overlay = firstOf(tp, BandKind::Overlay)) {
        m_preparer.raiseBeforePrint(overlay->name);
        if (overlay->visible) {
            LaidBand laid = layoutBand(*overlay);
            placeAt(laid, origin + QPointF(overlay->rect.left(), 0));
        }
    }
    // Objects outside bands: once on every page, at their place in the printable area.
    LaidBand loose = layoutObjects(tp.objects, 0, false);
    placeAt(loose, origin);
}

// Title (first page only), page header, column header, then the reprinted headers.
void LayoutPass::printPageTop(bool firstHere)
{
    TemplatePage &tp = *m_templatePage;
    Band *title = firstHere ? firstOf(tp, BandKind::ReportTitle) : nullptr;
    Band *header = firstOf(tp, BandKind::PageHeader);
    if (header && !header->printOnFirstPage && firstHere)
        header = nullptr;
    if (title && tp.titleBeforeHeader) {
        if (printTitleThenHeader(*title, header))
            return;
    } else if (header) {
        printChain(*header, BandRole::PageTop);
    }
    if (title && !tp.titleBeforeHeader && titleEndsTop(*title))
        return;
    if (Band *columnHeader = firstOf(tp, BandKind::ColumnHeader))
        printChain(*columnHeader, BandRole::PageTop);
    startColumns();
}

// True when nothing more goes on top of the page: the title stands alone on it, or it
// ran onto the next page, which has its own top.
bool LayoutPass::titleEndsTop(Band &title)
{
    const int page = m_pageNumber;
    if (printTitle(title))
        return true;
    if (m_pageNumber == page)
        return false;
    startColumns();
    return true;
}

// The page header's room stays free under the title: a title that runs on has the
// header under its first part (printed as the page breaks), one that fits above it.
bool LayoutPass::printTitleThenHeader(Band &title, Band *header)
{
    m_headerUnderTitle = header;
    if (header)
        m_footerTop -= header->rect.height();
    const bool done = titleEndsTop(title);
    if (std::exchange(m_headerUnderTitle, nullptr)) {
        m_footerTop += header->rect.height();
        if (!done)
            printChain(*header, BandRole::PageTop);
    }
    return done;
}

void LayoutPass::printHeaderUnderTitle()
{
    if (Band *header = std::exchange(m_headerUnderTitle, nullptr)) {
        m_footerTop += header->rect.height();
        printChain(*header, BandRole::PageTop);
    }
}

void LayoutPass::startColumns()
{
    m_column = 0;
    m_columnTop = m_columnBottom = m_cursor;
    reprintHeaders();
}

double LayoutPass::columnOffset() const
{
    const TemplatePage &tp = *m_templatePage;
    if (tp.columns < 2 || m_column == 0)
        return 0;
    if (m_column < tp.columnPositions.size())
        return tp.columnPositions[m_column] * PxPerMm;
    return m_column * tp.columnWidth * PxPerMm;
}

bool LayoutPass::printTitle(Band &title)
{
    printChain(title, BandRole::Title);
    if (!title.startNewPage || !title.visible)
        return false;
    // The title stands alone on the first page; the next page starts as usual once
    // something is printed after it (no blank page when nothing is).
    m_breakBeforeBody = true;
    startColumns();
    return true;
}

void LayoutPass::finishPage(bool last)
{
    TemplatePage &tp = *m_templatePage;
    Band *footer = firstOf(tp, BandKind::PageFooter);
    if (!footer)
        return;
    const bool first = m_pageNumber == m_templatePageStart;
    if ((first && !footer->printOnFirstPage) || (last && !footer->printOnLastPage && m_pageNumber > 1))
        return;
    m_preparer.raiseBeforePrint(footer->name);
    if (!footer->visible)
        return;
    LaidBand laid = layoutBand(*footer);
    const double y = (tp.paperHeight - tp.bottomMargin) * PxPerMm - laid.height;
    placeAt(laid, QPointF(tp.leftMargin * PxPerMm + footer->rect.left(), y));
}

// A band that does not fit even under the page header of a fresh page continues on the
// next pages, cut between its lines, as a band that may split: nothing of it is lost.
bool LayoutPass::fitsEmptyPage(double height) const
{
    const double top = m_bodyOnPage ? m_bodyTop : m_cursor;
    return top + height <= m_footerTop + 0.5;
}

bool LayoutPass::fitsHere(double height) const
{
    return m_cursor + height <= m_footerTop + 0.5;
}

bool LayoutPass::newPageIfFull(double height, bool inColumns)
{
    if (fitsHere(height) || !m_bodyOnPage)
        return false;
    breakPage(inColumns);
    return true;
}

void LayoutPass::breakPage(bool inColumns)
{
    printHeaderUnderTitle();
    if (inColumns && m_column + 1 < m_templatePage->columns) {
        // The next column of the same page starts under the page header.
        ++m_column;
        m_cursor = m_columnTop;
        m_bodyOnPage = false;
        reprintHeaders();
        return;
    }
    finishPage(false);
    startPage();
}

void LayoutPass::printChain(Band &band, BandRole role, int depth)
{
    m_preparer.raiseBeforePrint(band.name);
    Band *child = depth < MaxChildChain ? childOf(band) : nullptr;
    if (!band.visible) {
        // A hidden band's child prints only when the band asks for it.
        if (child && band.printChildIfInvisible)
            printChain(*child, role, depth + 1);
        return;
    }
    const bool keep = role == BandRole::Body && band.keepChild && child;
    if (keep)
        beginKeep();
    printBand(band, role);
    m_preparer.raiseAfterPrint(band.name);
    if (child)
        printChain(*child, role, depth + 1);
    if (keep)
        endKeep();
}

void LayoutPass::printBand(Band &band, BandRole role)
{
    if (role != BandRole::Body) {
        printTopBand(band, role);
        return;
    }
    if (std::exchange(m_breakBeforeBody, false) || (band.startNewPage && m_bodyOnPage)) {
        finishPage(false);
        startPage();
    }
    LaidBand laid = layoutBand(band);
    const bool inColumns = band.kind != BandKind::ReportSummary;
    // What does not fit takes the bands kept with it to the next page; failing that, one
    // that fits on an empty page moves there whole, any other is cut where it stands.
    if (!fitsHere(laid.height) && !moveKept(inColumns) && !band.allowSplit && fitsEmptyPage(laid.height))
        newPageIfFull(laid.height, inColumns);
    placeSplitting(band, laid, inColumns);
    m_bodyOnPage = true;
}

// A band at the top of a page that does not fit there continues on the next page, as
// a band of the body does: a title under that page's own top, a page or column header
// (printed on every page) in place of it.
void LayoutPass::printTopBand(Band &band, BandRole role)
{
    LaidBand laid = layoutBand(band);
    if (fitsHere(laid.height)) {
        placeBand(band, laid, false);
        return;
    }
    const bool bare = std::exchange(m_bareStart, m_bareStart || role == BandRole::PageTop);
    placeSplitting(band, laid, false);
    m_bareStart = bare;
}

void LayoutPass::placeBand(const Band &band, LaidBand &laid, bool inColumns)
{
    const double x = m_templatePage->leftMargin * PxPerMm + band.rect.left() + (inColumns ? columnOffset() : 0);
    // What is still taller than the room left (no room at all on a fresh page) is cut
    // off above the footer: it never draws over the footer or off the paper.
    const double clipBottom = m_cursor + laid.height > m_footerTop + 0.5 ? m_footerTop : qInf();
    placeAt(laid, QPointF(x, m_cursor), clipBottom);
    m_cursor += laid.height;
    m_columnBottom = std::max(m_columnBottom, m_cursor);
}

void LayoutPass::placeSplitting(const Band &band, LaidBand &laid, bool inColumns)
{
    if (m_cursor + laid.height <= m_footerTop + 0.5) {
        placeBand(band, laid, inColumns);
        return;
    }
    // What fits goes on this page, the rest continues under the next page's header.
    BandSplitter splitter(std::move(laid), m_richBreaks);
    while (m_cursor + splitter.height() > m_footerTop + 0.5) {
        const double avail = m_footerTop - m_cursor;
        const bool fresh = !m_bodyOnPage;
        if (fresh && avail < 1)
            break; // no room on any page: placed clipped rather than making pages without end
        LaidBand first = splitter.next(avail, fresh);
        if (first.height > 0) {
            placeBand(band, first, inColumns);
            m_bodyOnPage = true;
        }
        breakPage(inColumns);
    }
    laid = splitter.rest();
    placeBand(band, laid, inColumns);
}

void LayoutPass::placeAt(LaidBand &laid, QPointF origin, double clipBottom)
{
    PreparedPage &page = m_out->pages.last();
    const int base = int(page.items.size());
    const QRectF above(-1e5, -1e5, 2e5, 1e5 + clipBottom);
    for (PreparedItem &item : laid.items) {
        item.rect.translate(origin);
        item.line.translate(origin);
        if (item.clip.isValid())
            item.clip.translate(origin);
        if (std::isfinite(clipBottom))
            item.clip = item.clip.isValid() ? item.clip.intersected(above) : above;
        page.items.append(std::move(item));
    }
    for (const auto &[index, memo] : laid.pageDependent)
        m_pageDependent.append({int(m_out->pages.size()) - 1, base + index, memo});
}

void LayoutPass::fillInPageNumbers()
{
    // Page and TotalPages are only known now: the memos that use them get their text again.
    for (const auto &[page, index, memo] : m_pageDependent) {
        m_pageNumber = page + 1;
        PreparedItem &item = m_out->pages[page].items[index];
        MemoLineCache::shared().breakLines(expandMemoText(*memo), item, memoBreaking(*memo));
    }
}

std::optional<QVariant> LayoutPass::field(const QString &dataSet, const QString &name) const
{
    const DataProvider *data = m_preparer.data();
    if ((!data || !data->hasDataSet(dataSet)) && m_report.isDataComponent(dataSet)) {
        // Its fields are empty values, each listed once.
        m_preparer.addError(QStringLiteral("数据源 %1 不在本程序中, 字段 %1.\"%2\" 为空").arg(dataSet, name));
        return QVariant();
    }
    if (!data || !data->hasDataSet(dataSet) || !data->hasField(dataSet, name))
        return std::nullopt;
    return data->value(dataSet, name);
}

std::optional<QVariant> LayoutPass::variable(const QString &name) const
{
    if (m_memoValue && name.compare(u"Value", Qt::CaseInsensitive) == 0)
        return m_memoValue;
    if (auto host = m_preparer.hostVariable(name))
        return host;
    if (auto script = m_preparer.scriptVariable(name, *this))
        return script;
    for (const Variable &v : m_report.variables) {
        if (v.category || v.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (v.value.trimmed().isEmpty() || m_variableDepth > 8)
            return QVariant();
        // A value is an expression; designers also type bare text, which is taken as it is.
        const Expression e = Expression::parse(v.value);
        if (!e.isValid())
            return QVariant(v.value);
        ++m_variableDepth;
        QString problem;
        const QVariant value = e.evaluate(*this, &problem);
        --m_variableDepth;
        return problem.isEmpty() ? value : QVariant(v.value);
    }
    return std::nullopt;
}

QVariant LayoutPass::systemValue(SystemValue which) const
{
    const QDateTime &start = m_preparer.startTime();
    switch (which) {
    case SystemValue::Date: return start.date();
    case SystemValue::Time: return start.time();
    case SystemValue::Now: return start;
    case SystemValue::Page:
    case SystemValue::PageHash: return m_pageNumber;
    case SystemValue::TotalPages: return m_firstPassPages;
    case SystemValue::TotalPagesHash: return m_totalPages;
    case SystemValue::Line:
    case SystemValue::LineHash: return m_line;
    }
    return {};
}

RegionalFormats LayoutPass::regional() const
{
    return m_preparer.regional();
}

void LayoutPass::error(const QString &text)
{
    m_preparer.addError(text);
}

} // namespace zedirezov::report
