#pragma once

// Templates of many thousands of objects, for the large-template test and its
// benchmark: memos in a grid, ten to a row, every tenth row two lines high so
// that its band grows and the objects below it move down.

#include <QByteArray>
#include <QString>

namespace zedirezov::report::testing {

enum class LargeLayout {
    OneBand,           ///< all objects in one data band, taller than many pages
    OneBandOverlapped, ///< the same, each object moving only below what it overlaps
    ManyBands          ///< one data band for each row of ten objects
};

/// Memo index (from 0) of the grid, in its band at top.
inline QByteArray largeMemo(int index, double top, bool whenOverlapped)
{
    const int column = index % 10;
    // The memos of every tenth row hold two lines, and their band stretches to them.
    const bool tall = index / 10 % 10 == 9;
    const QString text = tall ? QStringLiteral("%1&#13;&#10;[db.&#34;name&#34;]").arg(index)
                              : QStringLiteral("%1 [db.&#34;name&#34;]").arg(index);
    return QStringLiteral("<TfrxMemoView Name=\"Memo%1\" Left=\"%2\" Top=\"%3\" Width=\"70\" Height=\"18\" "
                          "Font.Height=\"-11\" Font.Name=\"宋体\" StretchMode=\"smActualHeight\"%4 Text=\"%5\"/>")
        .arg(index)
        .arg(column * 71)
        .arg(top)
        .arg(whenOverlapped ? QStringLiteral(" ShiftMode=\"smWhenOverlapped\"") : QString(), text)
        .toUtf8();
}

inline QByteArray largeBand(int number, double top, double height)
{
    return QStringLiteral("<TfrxMasterData Name=\"MasterData%1\" Left=\"0\" Top=\"%2\" Width=\"718\" Height=\"%3\" "
                          "RowCount=\"1\" Stretched=\"True\">")
        .arg(number)
        .arg(top)
        .arg(height)
        .toUtf8();
}

/// A template of objectCount memos (a multiple of ten) on A4 pages, with a page
/// header and footer.
inline QByteArray largeTemplate(int objectCount, LargeLayout layout)
{
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\">"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
        "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
        "<TfrxPageHeader Name=\"PageHeader1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"20\">"
        "<TfrxMemoView Name=\"Head\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"超声检查报告\"/>"
        "</TfrxPageHeader>"
        "<TfrxPageFooter Name=\"PageFooter1\" Left=\"0\" Top=\"1000000000\" Width=\"718\" Height=\"20\">"
        "<TfrxMemoView Name=\"Foot\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"第[Page#]页\"/>"
        "</TfrxPageFooter>";
    const int rows = objectCount / 10;
    const bool oneBand = layout != LargeLayout::ManyBands;
    if (oneBand)
        xml += largeBand(1, 40, rows * 19.0);
    for (int row = 0; row < rows; ++row) {
        if (layout == LargeLayout::ManyBands)
            xml += largeBand(row + 1, 40 + row * 30.0, 19);
        for (int i = row * 10; i < row * 10 + 10; ++i)
            xml += largeMemo(i, oneBand ? row * 19.0 : 0, layout == LargeLayout::OneBandOverlapped);
        if (layout == LargeLayout::ManyBands)
            xml += "</TfrxMasterData>";
    }
    if (oneBand)
        xml += "</TfrxMasterData>";
    xml += "</TfrxReportPage></TfrxReport>";
    return xml;
}

} // namespace zedirezov::report::testing
