#pragma once

// Shared by the preparation, rendering and PDF tests: loading the small
// templates of data/ and finding what a preparation put where.

#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QString>
#include <QTest>

namespace zedirezov::report::testing {

inline QString dataFile(const char *name)
{
    return QStringLiteral(ZEDIREZOV_TEST_DATA "/") + QLatin1StringView(name);
}

inline std::unique_ptr<ReportTemplate> loadData(const char *name)
{
    QString error;
    auto report = TemplateReader::load(dataFile(name), &error);
    if (!report)
        qWarning("%s", qPrintable(error));
    return report;
}

struct Found
{
    int page = -1;
    const PreparedItem *item = nullptr;
};

/// The n-th item of that name over all pages (n from 0), or none.
inline Found findItem(const PreparedReport &r, const QString &name, int n = 0)
{
    for (int p = 0; p < r.pageCount(); ++p) {
        for (const PreparedItem &item : r.pages[p].items) {
            if (item.name == name && n-- == 0)
                return {p, &item};
        }
    }
    return {};
}

/// The items of that name on one page.
inline QList<const PreparedItem *> itemsOn(const PreparedReport &r, int page, const QString &name)
{
    QList<const PreparedItem *> out;
    for (const PreparedItem &item : r.pages[page].items) {
        if (item.name == name)
            out.append(&item);
    }
    return out;
}

constexpr double PxPerMm = 96.0 / 25.4;

} // namespace zedirezov::report::testing
