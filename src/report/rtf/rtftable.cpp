#include "rtfbuilder_p.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

namespace zedirezov::report::rtf {

// Rows come as \trowd, the \cellx boundaries, then paragraphs marked \intbl,
// each cell closed by \cell and the row by \row. The table is made when its
// first cell gets content and grows by a row at each new row.

namespace {
constexpr int kMaxColumns = 64;
} // namespace

void Builder::rowDefinition()
{
    flushText();
    m_boundaries.clear();
    m_rowBordered = false;
    m_rowGap = 0;
}

void Builder::cellBoundary(int twips)
{
    // Within 22 inches of the margin, the largest page, so that widths stay in range.
    constexpr int kLargestPosition = 31680;
    if (m_boundaries.size() < kMaxColumns)
        m_boundaries.append(qBound(-kLargestPosition, twips, kLargestPosition));
}

// A table of one row, with the columns the row's \cellx boundaries define.
void Builder::startTable()
{
    const int columns = qMax<int>(1, int(m_boundaries.size()));
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(m_rowGap > 0 ? m_rowGap / 15.0 : 2);
    format.setBorder(m_rowBordered ? 1 : 0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    if (m_boundaries.size() == columns) {
        QList<QTextLength> widths;
        int left = 0;
        for (int right : std::as_const(m_boundaries)) {
            widths.append(QTextLength(QTextLength::FixedLength, qMax(1, right - left) / 15.0));
            left = right;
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
        m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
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
