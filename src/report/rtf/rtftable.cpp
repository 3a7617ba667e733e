#include "rtfbuilder_p.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace zedirezov::report::rtf {

// Rows come as \trowd, the \cellx boundaries, then paragraphs marked \intbl,
// each cell closed by \cell and the row by \row. The table is made when its
// first cell gets content and grows by a row at each new row.

namespace {
constexpr int kMaxColumns = 64;

// A cell format's properties for the line of one side.
struct SideProperties
{
    QTextFormat::Property width;
    QTextFormat::Property style;
    QTextFormat::Property brush;
};

// In the order of the cell's edges: top, left, bottom, right.
constexpr SideProperties kSides[4] = {
    {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
    {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
    {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
    {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush},
};
} // namespace

void Builder::rowDefinition()
{
    flushText();
    m_cells.clear();
    m_pendingCell = CellDefinition();
    for (Border &border : m_rowBorders)
        border = Border();
    m_borderTarget = BorderTarget::None;
    m_rowGap = 0;
    m_rowHeight = 0;
}

void Builder::cellBoundary(int twips)
{
    // Within 22 inches of the margin, the largest page, so that widths stay in range.
    constexpr int kLargestPosition = 31680;
    m_pendingCell.right = qBound(-kLargestPosition, twips, kLargestPosition);
    if (m_cells.size() < kMaxColumns)
        m_cells.append(m_pendingCell);
    m_pendingCell = CellDefinition();
    m_borderTarget = BorderTarget::None;
}

void Builder::selectBorder(BorderTarget target)
{
    m_borderTarget = target;
    if (Border *border = selectedBorder()) {
        *border = Border();
        border->set = true;
    }
}

Border *Builder::selectedBorder()
{
    switch (m_borderTarget) {
    case BorderTarget::None: return nullptr;
    case BorderTarget::CellTop: return &m_pendingCell.edges[0];
    case BorderTarget::CellLeft: return &m_pendingCell.edges[1];
    case BorderTarget::CellBottom: return &m_pendingCell.edges[2];
    case BorderTarget::CellRight: return &m_pendingCell.edges[3];
    case BorderTarget::RowTop: return &m_rowBorders[0];
    case BorderTarget::RowLeft: return &m_rowBorders[1];
    case BorderTarget::RowBottom: return &m_rowBorders[2];
    case BorderTarget::RowRight: return &m_rowBorders[3];
    case BorderTarget::RowInnerHorizontal: return &m_rowBorders[4];
    case BorderTarget::RowInnerVertical: return &m_rowBorders[5];
    }
    return nullptr;
}

void Builder::borderStyle(QTextFrameFormat::BorderStyle style)
{
    if (Border *border = selectedBorder())
        border->style = style;
}

void Builder::borderWidth(int twips)
{
    if (Border *border = selectedBorder())
        border->widthTwips = qBound(0, twips, 255);
}

void Builder::borderColor(int index)
{
    if (Border *border = selectedBorder())
        border->color = index;
}

// The frame of a cell as its row defines it: the cell's own lines, else the row's lines
// on the row's edges and between its cells. Each row's cells get their own, so that the
// lines are drawn around each row at the height its content gives it.
QTextTableCellFormat Builder::cellFormat(int column) const
{
    const CellDefinition cell = column < m_cells.size() ? m_cells.at(column) : CellDefinition();
    const bool last = column >= m_cells.size() - 1;
    const Border chosen[4] = {
        cell.edges[0].set         ? cell.edges[0]
            : m_rowBorders[0].set ? m_rowBorders[0]
                                  : m_rowBorders[4],
        cell.edges[1].set ? cell.edges[1]
            : column == 0 ? m_rowBorders[1]
                          : m_rowBorders[5],
        cell.edges[2].set         ? cell.edges[2]
            : m_rowBorders[2].set ? m_rowBorders[2]
                                  : m_rowBorders[4],
        cell.edges[3].set ? cell.edges[3]
            : last        ? m_rowBorders[3]
                          : m_rowBorders[5],
    };
    QTextTableCellFormat format;
    for (int i = 0; i < 4; ++i) {
        const Border &b = chosen[i];
        const bool drawn = b.set && b.style != QTextFrameFormat::BorderStyle_None && b.widthTwips > 0;
        const QColor color = b.color > 0 && b.color < m_colors.size() ? m_colors.at(b.color) : QColor();
        // As the side's setters (setTopBorder, setTopBorderStyle, ...) store them.
        format.setProperty(kSides[i].width, drawn ? b.widthTwips / 15.0 : 0);
        format.setProperty(kSides[i].style, drawn ? b.style : QTextFrameFormat::BorderStyle_None);
        format.setProperty(kSides[i].brush, QBrush(color.isValid() ? color : QColor(Qt::black)));
    }
    if (cell.background > 0 && cell.background < m_colors.size() && m_colors.at(cell.background).isValid())
        format.setBackground(m_colors.at(cell.background));
    return format;
}

// A table of one row, with the columns the row's \cellx boundaries define.
void Builder::startTable()
{
    const int columns = qMax<int>(1, int(m_cells.size()));
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(m_rowGap > 0 ? m_rowGap / 15.0 : 2);
    // The cells draw their own lines (collapsed, a line between two cells once).
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBorderCollapse(true);
    if (m_cells.size() == columns) {
        QList<QTextLength> widths;
        int left = 0;
        for (const CellDefinition &cell : std::as_const(m_cells)) {
            widths.append(QTextLength(QTextLength::FixedLength, qMax(1, cell.right - left) / 15.0));
            left = cell.right;
        }
        format.setColumnWidthConstraints(widths);
    }
    // The document keeps a paragraph in front of every table; when it is
    // empty it is only that, and takes no room.
    if (m_cursor.block().length() <= 1) {
        QTextBlockFormat collapsed = m_cursor.blockFormat();
        collapsed.setLineHeight(0, QTextBlockFormat::FixedHeight);
        m_cursor.setBlockFormat(collapsed);
    }
    m_table = m_cursor.insertTable(1, columns, format);
    m_columnCount = columns;
    m_row = m_column = 0;
    m_rowHeights.push_back({m_table, {}});
    noteRowHeight();
    m_cellRow = m_cellColumn = -1;
    m_rowEnded = false;
}

void Builder::enterTableCell()
{
    if (!m_table) {
        startTable();
    } else if (m_rowEnded) {
        m_table->appendRows(1);
        ++m_row;
        noteRowHeight();
        m_column = 0;
        m_rowEnded = false;
    }
    // Cells beyond the last one a row defined go into it; damaged data could
    // otherwise widen the table without end.
    // The count is kept here: asking the table makes it re-index its cells,
    // which after every insertion would cost time in the square of the text.
    if (m_column >= m_columnCount) {
        if (m_columnCount < kMaxColumns) {
            m_table->appendColumns(1);
            ++m_columnCount;
        }
        m_column = qMin(m_column, m_columnCount - 1);
    }
    if (m_cellRow != m_row || m_cellColumn != m_column) {
        QTextTableCell cell = m_table->cellAt(m_row, m_column);
        cell.setFormat(cellFormat(m_column));
        m_cursor = cell.firstCursorPosition();
        m_cellRow = m_row;
        m_cellColumn = m_column;
        m_blockStarted = false;
    }
}

void Builder::endCell()
{
    flushText();
    enterTableCell();
    ++m_column;
}

void Builder::endRow()
{
    flushText();
    if (m_table)
        m_rowEnded = true;
}

void Builder::leaveTable()
{
    if (!m_table)
        return;
    m_cursor.movePosition(QTextCursor::End);
    m_table = nullptr;
    m_blockStarted = false;
}

} // namespace zedirezov::report::rtf

namespace zedirezov::report::rtf {

void Builder::noteRowHeight()
{
    QList<double> &rows = m_rowHeights.back().pixels;
    rows.resize(m_row + 1);
    rows[m_row] = std::abs(m_rowHeight) / 15.0;
}

// A row defined taller than its content (\trrh) keeps its height: its cells get the rest as
// room under their text. The document is laid out at 96 dpi for it, as the report lays it out.
void Builder::growShortRows()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    bool any = false;
    for (const RowHeights &table : m_rowHeights)
        any = any || std::any_of(table.pixels.begin(), table.pixels.end(), [](double h) { return h > 0; });
    if (!any)
        return;
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    if (!layout->paintDevice())
        layout->setPaintDevice(&device);
    for (const RowHeights &table : m_rowHeights) {
        const double padding = table.table->format().cellPadding();
        for (int row = 0; row < table.pixels.size() && row < table.table->rows(); ++row) {
            double top = 1e9, bottom = -1e9;
            for (int column = 0; column < table.table->columns(); ++column) {
                const QTextTableCell cell = table.table->cellAt(row, column);
                top = std::min(top, layout->blockBoundingRect(cell.firstCursorPosition().block()).top());
                bottom = std::max(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
            }
            const double missing = table.pixels[row] - (bottom - top + 2 * padding);
            if (missing <= 0.5)
                continue;
            for (int column = 0; column < table.table->columns(); ++column) {
                QTextTableCell cell = table.table->cellAt(row, column);
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                format.setBottomPadding(padding + missing);
                cell.setFormat(format);
            }
        }
    }
}

} // namespace zedirezov::report::rtf
