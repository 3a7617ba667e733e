#include "rtfreader_p.h"

#include <QTextDocument>
#include <QTextTable>

namespace zedirezov::report::rtf {

// Rows come as \trowd, the \cellx boundaries, then paragraphs marked \intbl,
// each cell closed by \cell and the row by \row. The table is made when its
// first cell gets content and grows by a row at each new row.

void Builder::rowDefinition()
{
    flushText();
    m_boundaries.clear();
    m_rowBordered = false;
    m_rowGap = 0;
}

void Builder::cellBoundary(int twips)
{
    m_boundaries.append(twips);
}

void Builder::enterTableCell()
{
    if (!m_table) {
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
        m_table = m_cursor.insertTable(1, columns, format);
        m_row = m_column = 0;
        m_cellRow = m_cellColumn = -1;
        m_rowEnded = false;
    } else if (m_rowEnded) {
        m_table->appendRows(1);
        ++m_row;
        m_column = 0;
        m_rowEnded = false;
    }
    if (m_column >= m_table->columns())
        m_table->appendColumns(m_column - m_table->columns() + 1);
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
