#pragma once

// Shared by the preparation, rendering and PDF tests: loading the small
// templates of data/ or reading ones written in the test, and finding what a
// preparation put where.

#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QBuffer>
#include <QImage>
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

/// A template from its XML; none, with the reader's error as a warning, when it does not read.
inline std::unique_ptr<ReportTemplate> readTemplate(const QByteArray &xml)
{
    QString error;
    auto report = TemplateReader::read(xml, &error);
    if (!report)
        qWarning("%s", qPrintable(error));
    return report;
}

/// A one-page A4 template without margins whose title band, `height` tall with
/// `titleMore` attributes, holds the objects.
inline std::unique_ptr<ReportTemplate> titlePageWith(const QByteArray &objects, int height,
                                                     const QByteArray &titleMore = {})
{
    const QByteArray head = R"(<?xml version="1.0" encoding="utf-8"?>)"
                            "\n"
                            R"(<TfrxReport Version="4.7"><TfrxReportPage Name="Page1" PaperWidth="210" )"
                            R"(PaperHeight="297" LeftMargin="0")"
                            "\n"
                            R"( RightMargin="0" TopMargin="0" BottomMargin="0"><TfrxReportTitle Name="Title1" )"
                            R"(Left="0" Top="0" Width="793")"
                            "\n"
                            R"( Height=")";
    return readTemplate(head + QByteArray::number(height) + "\"" + titleMore + ">" + objects
                        + "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
}

/// A rich view's PropData as the designer stores it: the RichEdit property, its
/// length and the RTF, in hexadecimal.
inline QByteArray richPropData(const QByteArray &rtf)
{
    QByteArray data = "\x08RichEdit\x0a";
    const quint32 size = quint32(rtf.size());
    for (int shift = 0; shift < 32; shift += 8)
        data.append(char((size >> shift) & 0xff));
    return (data + rtf + QByteArray(1, '\0')).toHex().toUpper();
}

/// 40 x 30 pixels: red above, blue below, so that a picture upside down shows.
inline QImage twoColours()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 15; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

/// The picture as a file of that format holds it.
inline QByteArray encodedImage(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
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

/// Every item of that name, over all pages in order.
inline QList<Found> allOf(const PreparedReport &r, const QString &name)
{
    QList<Found> out;
    for (int n = 0;; ++n) {
        const Found f = findItem(r, name, n);
        if (!f.item)
            return out;
        out.append(f);
    }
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
