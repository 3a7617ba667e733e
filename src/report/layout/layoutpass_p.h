#pragma once

#include "report/expression/expression.h"
#include "report/render/preparedreport.h"
#include "report/script/reportscript.h"
#include "report/template/reporttemplate.h"

#include <QHash>

#include <memory>

namespace zedirezov::report {

class Preparer;

/// A band's objects laid out: items relative to the band's top-left corner.
struct LaidBand
{
    double height = 0;
    QList<PreparedItem> items;
    QList<QPair<int, ReportObject *>> pageDependent; // item index, memo using Page/TotalPages
};

/// Cuts a band that does not fit into the avail pixels left on its page: between the
/// lines of its texts and rich texts, never through a line, and above whatever cannot
/// be cut. Returns the part for this page and leaves the continuation in laid; returns
/// a part of height 0 (laid untouched) when nothing fits. forced (a fresh page) cuts at
/// avail even through what cannot be cut, which is then clipped there.
/// Where rich texts may be cut, worked out once per document and kept for the pass.
using RichBreaks = QHash<const QTextDocument *, std::pair<std::weak_ptr<QTextDocument>, QList<double>>>;
LaidBand splitBand(LaidBand &laid, double avail, bool forced, RichBreaks &breaks);

/// One pass of a preparation over all template pages. It is also the context in
/// which expressions see fields, variables and the page numbers.
class LayoutPass : public ExpressionContext, public ScriptHost
{
public:
    LayoutPass(Preparer &preparer, int firstPassPages);

    /// Lays out all pages into out.pages; a Failure of the hook passes through.
    void run(PreparedReport &out);

    std::optional<QVariant> field(const QString &dataSet, const QString &field) const override;
    std::optional<QVariant> variable(const QString &name) const override;
    QVariant systemValue(SystemValue which) const override;
    RegionalFormats regional() const override;

    // what the template's script sees (scripthost.cpp)
    const ExpressionContext &context() const override { return *this; }
    double curY() const override;
    double freeSpace() const override;
    int pageNo() const override;
    int totalPages() const override;
    void showBand(const QString &band) override;
    void message(const QString &text) override;

private:
    // page flow (layoutpass.cpp)
    void runPage(TemplatePage &page);
    void startPage();
    void finishPage(bool last);
    void printChain(Band &band, bool body, int depth = 0);
    bool printTitle(Band &title);
    void placeAt(LaidBand &laid, QPointF origin, double clipBottom = qInf());
    void placeBand(const Band &band, LaidBand &laid, bool inColumns);
    void placeSplitting(const Band &band, LaidBand &laid, bool inColumns);
    bool fitsEmptyPage(double height) const;
    bool newPageIfFull(double height, bool inColumns);
    void breakPage(bool inColumns);
    double columnOffset() const;
    int records(const Band &band) const;
    void fillInPageNumbers();
    template<typename Print> void forEachBodyBand(TemplatePage &page, Print print);
    Band *childOf(const Band &band) const;

    // objects (bandlayout.cpp)
    LaidBand layoutBand(Band &band);
    LaidBand layoutObjects(const std::vector<std::unique_ptr<ReportObject>> &objects, double designHeight,
                           bool stretched);
    PreparedItem objectItem(ReportObject &o, double *neededHeight);
    LaidBand layoutSubreport(const ReportObject &o);
    void textItem(ReportObject &o, PreparedItem &item, double *neededHeight);
    QVariant memoValue(const ReportObject &o, const QString &expanded);
    void applyHighlight(const ReportObject &o, const QString &expanded, PreparedItem &item);
    void richItem(ReportObject &o, PreparedItem &item, double *neededHeight);
    void pictureItem(ReportObject &o, PreparedItem &item);
    QString expandMemoText(const ReportObject &o);
    void breakText(const QString &text, PreparedItem &item, bool wordWrap) const;
    void error(const QString &text);

    Preparer &m_preparer;
    ReportTemplate &m_report;
    PreparedReport *m_out = nullptr;
    TemplatePage *m_templatePage = nullptr;
    int m_firstPassPages = 0;
    int m_pageNumber = 0;  // the page being printed, 1-based
    int m_totalPages = 0;  // known once the pages are complete
    int m_line = 1;
    double m_cursor = 0;
    double m_footerTop = 0;
    bool m_bodyOnPage = false; // in the current column
    int m_column = 0;
    double m_columnTop = 0;
    double m_columnBottom = 0;
    bool m_firstOfTemplatePage = true;
    bool m_breakBeforeBody = false; // after a title that stands alone on its page
    int m_templatePageStart = 1;
    mutable int m_variableDepth = 0;
    int m_subreportDepth = 0;
    std::optional<QVariant> m_memoValue; // `Value` while a highlight condition is evaluated
    QList<std::tuple<int, int, ReportObject *>> m_pageDependent; // page, item, memo
    RichBreaks m_richBreaks;
};

} // namespace zedirezov::report
