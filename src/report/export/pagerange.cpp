/*
 * Turns typed page numbers and ranges into sorted, distinct 0-based indexes. The text is cut at
 * its separators, each piece is resolved against the page count, and repeats are dropped at the
 * end. The first bad piece ends the parse with an empty list.
 */
#include "report/export/reportexporter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace zedirezov::report {

namespace {

// One piece of a range: "3", "3-5" or "3-" (to the last page); 1-based, false when it is none.
bool parsePiece(QStringView piece, int pageCount, int *first, int *last)
{
    // Group 2 is captured only with a hyphen and group 3 only with a number after it. Nine digits
    // at most keep toInt() from overflowing.
    const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})\\s*(?:(-)\\s*(\\d{1,9})?)?$"));
    const QRegularExpressionMatch m = pattern.match(piece);
    if (!m.hasMatch())
        return false;
    *first = m.capturedView(1).toInt();
    *last = m.hasCaptured(3) ? m.capturedView(3).toInt() : m.hasCaptured(2) ? pageCount : *first;
    // With 5 pages, "7-" becomes 7 to 5 and is refused here; "7" passes and meets the caller's own
    // limit.
    return *first >= 1 && *first <= *last;
}

} // namespace

QList<int> parsePageRange(QStringView text, int pageCount, QString *error)
{
    QList<int> pages;
    if (text.trimmed().isEmpty()) {
        pages.resize(std::max(0, pageCount));
        std::iota(pages.begin(), pages.end(), 0);
        return pages;
    }
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QList<int>();
    };
    // Commas as a Chinese keyboard types them are taken too.
    const QRegularExpression separators(QStringLiteral("[,;，、；]"));
    for (const QString &raw : text.toString().split(separators)) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        int first = 0;
        int last = 0;
        if (!parsePiece(piece, pageCount, &first, &last))
            return fail(QStringLiteral("页码范围无效: %1").arg(piece));
        // Checked before the loop, so "1-999999999" never fills the list.
        if (last > pageCount)
            return fail(QStringLiteral("页码超出范围: %1 (报表共 %2 页)").arg(piece).arg(pageCount));
        for (int p = first; p <= last; ++p)
            pages.append(p - 1);
    }
    // Text of separators alone, such as ",,", ends here.
    if (pages.isEmpty())
        return fail(QStringLiteral("页码范围无效: %1").arg(text.toString()));
    // "3,1-3" gives 2, 0, 1, 2; std::unique drops only neighbours, so the sort has to come first.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace zedirezov::report
