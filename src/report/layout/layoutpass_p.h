#pragma once

#include "memolines_p.h"
#include "report/expression/expression.h"
#include "report/render/preparedreport.h"
#include "report/script/reportscript.h"
#include "report/template/reporttemplate.h"

#include <QHash>
#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace zedirezov::report {

class Preparer;

/// A band's objects laid out: items relative to the band's top-left corner.
struct LaidBand
{
    double height = 0;
    QList<PreparedItem> items;
    QList<QPair<int, ReportObject *>> pageDependent; // item index, memo using Page/TotalPages
};

/// Where rich texts may be cut, worked out once per document and kept for the pass.
using RichBreaks = QHash<const QTextDocument *, std::pair<std::weak_ptr<QTextDocument>, QList<double>>>;

/// Cuts a band that does not fit into the room left on its pages: between the lines of
/// its texts and rich texts, never through a line, and above whatever cannot be cut.
/// The items wait where they are until a page reaches them, so that a band of many
/// pages costs each page no more than what it prints or cuts.
class BandSplitter
{
public:
    BandSplitter(LaidBand laid, RichBreaks &known);

    /// The height of what is still to print.
    double height() const { return m_height; }

    /// The part for a page with avail pixels left; a part of height 0 (nothing taken)
    /// when nothing fits. forced (a fresh page) cuts at avail even through what cannot
    /// be cut, which is then clipped there.
    LaidBand next(double avail, bool forced);

    /// What is left, to be placed whole.
    LaidBand rest();

private:
    enum class State : char { Waiting, Active, Printed };

    void reach(double avail);
    double chooseCut(double avail);

    QList<PreparedItem> m_items;
    std::vector<ReportObject *> m_dependent; ///< by item: a memo that shows the page number moves whole
    std::vector<State> m_state;              ///< by item
    std::vector<qsizetype> m_order;          ///< the items by their tops
    std::vector<double> m_lowestFrom;        ///< the lowest bottom of m_order[j] and those after it
    std::vector<qsizetype> m_active;         ///< reached and not yet printed, in the items' order
    qsizetype m_next = 0;                    ///< the first of m_order not reached
    double m_shift = 0;                      ///< how far the waiting items are to move up
    double m_height = 0;
    RichBreaks &m_known;
};

/// One band to print in a page's body: a data band once per record, a header or footer
/// once for the data band it belongs to (owner; a data band owns itself).
struct BodyStep
{
    Band *band = nullptr;
    Band *owner = nullptr;
    int row = 1;
    int rows = 1;
};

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
    std::optional<QVariant> aggregate(const AggregateCall &call) const override;

    // what the template's script sees (scripthost.cpp)
    const ExpressionContext &context() const override { return *this; }
    double curY() const override;
    double freeSpace() const override;
    int pageNo() const override;
    int totalPages() const override;
    void showBand(const QString &band) override;
    void message(const QString &text) override;

private:
    /// Where a band takes its place: at the top of the first page (the title), at the
    /// top of every page (page and column headers), or in the body under them.
    enum class BandRole { Title, PageTop, Body };

    /// Where a group of bands that are kept together began on its page.
    struct KeepMark
    {
        qsizetype page = 0;
        qsizetype items = 0;
        qsizetype dependent = 0; // entries of m_pageDependent
        double cursor = 0;
        int column = 0;
    };

    /// A header printed again at the top of each new page until its table ends.
    struct Reprint
    {
        Band *band = nullptr;
        qsizetype until = 0;      // the body step that ends its table
        qsizetype page = 0;       // where it was printed first
        qsizetype itemsAfter = 0; // items on that page once it was printed
    };

    // page flow (layoutpass.cpp)
    void runPage(TemplatePage &page);
    void startPage();
    void openPage(bool firstHere);
    void printPageTop(bool firstHere);
    void startColumns();
    bool titleEndsTop(Band &title);
    bool printTitleThenHeader(Band &title, Band *header);
    void printHeaderUnderTitle();
    void finishPage(bool last);
    void printChain(Band &band, BandRole role, int depth = 0);
    void printBand(Band &band, BandRole role);
    void printTopBand(Band &band, BandRole role);
    bool printTitle(Band &title);
    void placeAt(LaidBand &laid, QPointF origin, double clipBottom = qInf());
    void placeBand(const Band &band, LaidBand &laid, bool inColumns);
    void placeSplitting(const Band &band, LaidBand &laid, bool inColumns);
    bool fitsHere(double height) const;
    bool fitsEmptyPage(double height) const;
    bool newPageIfFull(double height, bool inColumns);
    void breakPage(bool inColumns);
    double columnOffset() const;
    int records(const Band &band) const;
    void fillInPageNumbers();
    Band *childOf(const Band &band) const;

    // the body: records, headers and footers, kept groups, reprinted headers (bodyflow.cpp)
    std::vector<BodyStep> bodySteps(TemplatePage &page) const;
    void runBody(TemplatePage &page);
    void beginKeep();
    void endKeep();
    bool moveKept(bool inColumns);
    void reprintHeaders();

    // objects (bandlayout.cpp)
    LaidBand layoutBand(Band &band);
    /// Objects: a vector of std::unique_ptr<ReportObject> or of ReportObject *.
    template <typename Objects>
    LaidBand layoutObjects(const Objects &objects, double designHeight, bool stretched);
    PreparedItem objectItem(ReportObject &o, double *neededHeight);
    LaidBand layoutSubreport(const ReportObject &o);
    void textItem(ReportObject &o, PreparedItem &item, double *neededHeight);
    QVariant memoValue(const ReportObject &o, const QString &expanded);
    void applyHighlight(const ReportObject &o, const QString &expanded, PreparedItem &item);
    void richItem(ReportObject &o, PreparedItem &item, double *neededHeight);
    void pictureItem(ReportObject &o, PreparedItem &item);
    MemoText expandMemoText(const ReportObject &o);
    static MemoBreaking memoBreaking(const ReportObject &o);
    void error(const QString &text);

    // vertical bands (acrossbands.cpp)
    void findVerticalBands();
    LaidBand layoutAcross(Band &band, const std::vector<Band *> &verticals);

    Preparer &m_preparer;
    ReportTemplate &m_report;
    PreparedReport *m_out = nullptr;
    TemplatePage *m_templatePage = nullptr;
    const TemplatePage *m_backgroundOf = nullptr; // m_background is its back picture on the paper
    QImage m_background;
    int m_firstPassPages = 0;
    int m_pageNumber = 0; // the page being printed, 1-based
    int m_totalPages = 0; // known once the pages are complete
    int m_line = 1;
    double m_cursor = 0;
    double m_footerTop = 0;
    bool m_bodyOnPage = false; // in the current column
    int m_column = 0;
    double m_columnTop = 0;
    double m_columnBottom = 0;
    double m_bodyTop = 0;                 // under the page's top and the reprinted headers, in the current column
    Band *m_headerUnderTitle = nullptr;   // the page header that follows the title on its first page
    bool m_bareStart = false;             // a page header continues: the new page starts without its own top
    std::optional<KeepMark> m_keep;       // armed while a kept group may still move as a whole
    std::optional<KeepMark> m_movingKept; // the group being moved, during its page break
    int m_keepDepth = 0;
    QList<Reprint> m_reprints;
    bool m_firstOfTemplatePage = true;
    bool m_breakBeforeBody = false; // after a title that stands alone on its page
    int m_templatePageStart = 1;
    mutable int m_variableDepth = 0;
    int m_subreportDepth = 0;
    std::optional<QVariant> m_memoValue;                         // `Value` while a highlight condition is evaluated
    QList<std::tuple<int, int, ReportObject *>> m_pageDependent; // page, item, memo
    RichBreaks m_richBreaks;
    QHash<const Band *, std::vector<Band *>> m_across; // a band -> the vertical bands crossing it, by Left
};

} // namespace zedirezov::report
