// The report engine on an A4 template with six 1024x768 pictures and a page of
// text: reading the template, preparing it and rendering the page at 96 dpi, against
// a bare loop that only decodes the six pictures with the same decoder, at their full
// size and at the size they are drawn; and the export of the prepared page to each
// format against rendering that page to a 96-dpi image.

#include "benchresult.h"
#include "benchreport.h"

#include "report/export/reportexporter.h"
#include "report/layout/preparer.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace zedirezov::bench;
using namespace zedirezov::report;

namespace {

// files: the pictures the filling loads at its first call of a preparation, as the viewer
// does (their headers read, each decoded when drawn); none when embedded.
double engineRun(const QByteArray &bytes, const std::vector<QByteArray> *files)
{
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto report = TemplateReader::read(bytes, &error);
    if (!report)
        qFatal("%s", qPrintable(error));
    Preparer preparer(*report, nullptr);
    bool filled = false;
    if (files) {
        preparer.setBeforePrint([&](const QString &) {
            if (std::exchange(filled, true))
                return;
            for (int i = 0; i < 6; ++i) {
                QString problem;
                report->findObject(QStringLiteral("picture%1").arg(i + 1))
                    ->setPicture(ReportPicture::fromFile((*files)[i], &problem));
            }
        });
    }
    const PreparedReport prepared = preparer.prepare();
    const QImage page = prepared.renderPage(0, 96);
    if (page.isNull() || prepared.pageCount() != 1)
        qFatal("the page was not rendered");
    return timer.nsecsElapsed() / 1e6;
}

// The six decoded pictures are kept, as a report keeps them until it is painted. At
// `drawn` (valid), each is decoded at that size, libjpeg scaling while it decodes.
double decodeRun(const std::vector<QByteArray> &pictures, const QSize &drawn = {})
{
    QElapsedTimer timer;
    timer.start();
    std::vector<QImage> decoded;
    for (QByteArray jpeg : pictures) {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        if (drawn.isValid())
            reader.setScaledSize(drawn);
        decoded.push_back(reader.read());
        if (decoded.back().isNull())
            qFatal("a picture did not decode");
    }
    return timer.nsecsElapsed() / 1e6;
}

// The device pixels a picture of the page covers at 96 dpi: where it lands, rounded up.
QSize drawnSize(const PreparedReport &report)
{
    for (const PreparedItem &item : report.pages.first().items) {
        if (item.type == PreparedItem::Type::Picture && !item.picture.isNull()) {
            const QSizeF target = pictureTarget(item).size();
            return QSize(int(std::ceil(target.width() - 0.01)), int(std::ceil(target.height() - 0.01)));
        }
    }
    qFatal("the page holds no picture");
}

// The prepared report of the template whose pictures the filling fills, each picture decoded
// whole, with the file it was read from: the exports below are timed against a rendering of
// the same whole pictures, so that their figures weigh the export, not the pictures' decoding
// (which a viewer's report does at the size drawn, making its rendering cheaper still).
PreparedReport preparedReport(const QByteArray &bytes, const std::vector<QByteArray> &files)
{
    QString error;
    auto report = TemplateReader::read(bytes, &error);
    if (!report)
        qFatal("%s", qPrintable(error));
    for (int i = 0; i < 6; ++i)
        report->findObject(QStringLiteral("picture%1").arg(i + 1))
            ->setPicture(QImage::fromData(files[i], "JPEG"), files[i]);
    return Preparer(*report, nullptr).prepare();
}

double exportRun(const PreparedReport &report, ExportFormat format, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    ExportOptions options;
    options.title = QStringLiteral("2009-12-31王芳");
    const ExportResult result = exportReport(report, format, path, options);
    if (!result.ok())
        qFatal("%s", qPrintable(result.error));
    return timer.nsecsElapsed() / 1e6;
}

double pdfRun(const PreparedReport &report, const QString &path)
{
    return exportRun(report, ExportFormat::Pdf, path);
}

double imageRun(const PreparedReport &report)
{
    QElapsedTimer timer;
    timer.start();
    if (report.renderPage(0, 96).isNull())
        qFatal("the page was not rendered");
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // With the pictures embedded, or with empty picture views that the filling fills (the viewer's case).
    const std::vector<QByteArray> pictures = examinationPictures();
    const QByteArray embedded = sixPictureTemplate(pictures, true, 2);
    const QByteArray empty = sixPictureTemplate({}, true, 2);
    engineRun(embedded, nullptr); // warm-up: fonts, plugins
    engineRun(empty, &pictures);
    const QSize drawn = drawnSize(preparedReport(empty, pictures));
    decodeRun(pictures);
    decodeRun(pictures, drawn);
    std::vector<double> engineEmbedded, engineFilled, decode, decodeDrawn;
    for (int round = 0; round < 15; ++round) {
        engineEmbedded.push_back(engineRun(embedded, nullptr));
        engineFilled.push_back(engineRun(empty, &pictures));
        decode.push_back(decodeRun(pictures));
        decodeDrawn.push_back(decodeRun(pictures, drawn));
    }
    const double e = median(engineEmbedded), f = median(engineFilled), d = median(decode), s = median(decodeDrawn);

    // Export: the same prepared page written as a PDF, against rendering it to a 96-dpi image.
    // The image stays in memory; the PDF is written to memory too (/dev/shm), so that the two
    // compare the work, not the disc, whose sync of the file before its rename is timed apart.
    const PreparedReport prepared = preparedReport(empty, pictures);
    QTemporaryDir memory(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/bench_report-XXXXXX")
                                                                   : QString());
    QTemporaryDir disc;
    const QString pdf = memory.filePath(QStringLiteral("report.pdf"));
    const QString pdfOnDisc = disc.filePath(QStringLiteral("report.pdf"));
    pdfRun(prepared, pdf);
    pdfRun(prepared, pdfOnDisc);
    imageRun(prepared);
    std::vector<double> pdfTimes, discTimes, imageTimes;
    for (int round = 0; round < 15; ++round) {
        pdfTimes.push_back(pdfRun(prepared, pdf));
        discTimes.push_back(pdfRun(prepared, pdfOnDisc));
        imageTimes.push_back(imageRun(prepared));
    }
    const double p = median(pdfTimes), i = median(imageTimes), pd = median(discTimes);
    // Every other format against the same rendering, in memory too, each timed beside its own
    // rendering so that the machine's load of the moment weighs on both alike.
    struct Other
    {
        ExportFormat format;
        const char *name;
        double ms = 0, renderMs = 0, ratio = 0;
    };
    std::vector<Other> others{{ExportFormat::Html, "html"},
                              {ExportFormat::Rtf, "rtf"},
                              {ExportFormat::Tiff, "tiff"},
                              {ExportFormat::Jpeg, "jpeg"}};
    for (Other &o : others) {
        const QString path = memory.filePath(QStringLiteral("report.") + formatExtension(o.format));
        exportRun(prepared, o.format, path);
        std::vector<double> times, renders;
        for (int round = 0; round < 15; ++round) {
            times.push_back(exportRun(prepared, o.format, path));
            renders.push_back(imageRun(prepared));
        }
        o.ms = median(times);
        o.renderMs = median(renders);
        o.ratio = o.ms / o.renderMs;
    }
    QTextStream out(stdout);
    out << QStringLiteral("six pictures of 1024x768, %1 KB of JPEG; template with them embedded: %2 KB\n")
               .arg((pictures[0].size() * 6) / 1024)
               .arg(embedded.size() / 1024)
        << QStringLiteral("decoding the six pictures alone (baseline):          %1 ms\n").arg(d, 0, 'f', 1)
        << QStringLiteral("the same at the size they are drawn, %1x%2:         %3 ms\n")
               .arg(drawn.width())
               .arg(drawn.height())
               .arg(s, 0, 'f', 1)
        << QStringLiteral("read + prepare + render, pictures filled at print:   %1 ms  ratio %2, %3\n")
               .arg(f, 0, 'f', 1)
               .arg(f / d, 0, 'f', 2)
               .arg(f / s, 0, 'f', 2)
        << QStringLiteral("read + prepare + render, pictures in the template:   %1 ms  ratio %2, %3\n")
               .arg(e, 0, 'f', 1)
               .arg(e / d, 0, 'f', 2)
               .arg(e / s, 0, 'f', 2)
        << QStringLiteral(
               "ratio: %1 (goal: at most 0.8), against the drawn size %2 (goal: at most 1.3); medians of 15 runs\n")
               .arg(std::max(e, f) / d, 0, 'f', 2)
               .arg(std::max(e, f) / s, 0, 'f', 2)
        << QStringLiteral("rendering the prepared page to a 96-dpi image (baseline): %1 ms\n").arg(i, 0, 'f', 1)
        << QStringLiteral("exporting the prepared page as PDF: %1 ms, %2 KB  ratio %3 (goal: at most 1.5)\n")
               .arg(p, 0, 'f', 1)
               .arg(QFileInfo(pdf).size() / 1024)
               .arg(p / i, 0, 'f', 2)
        << QStringLiteral("the same onto the disc of %1, synced before the rename: %2 ms  ratio %3\n")
               .arg(QDir::tempPath())
               .arg(pd, 0, 'f', 1)
               .arg(pd / i, 0, 'f', 2);
    for (const Other &o : others)
        out << QStringLiteral("exporting the prepared page as %1: %2 ms, beside renderings of %3 ms  ratio %4\n")
                   .arg(QString::fromLatin1(o.name).toUpper())
                   .arg(o.ms, 0, 'f', 1)
                   .arg(o.renderMs, 0, 'f', 1)
                   .arg(o.ratio, 0, 'f', 2);
    out.flush();
    zedirezov::bench::printResult("report.prepare_vs_picture_decode", std::max(e, f) / d, "<=", 0.8, "ratio");
    zedirezov::bench::printResult("report.prepare_vs_drawn_size_decode", std::max(e, f) / s, "<=", 1.3, "ratio");
    zedirezov::bench::printResult("report.pdf_vs_image_render", p / i, "<=", 1.5, "ratio");
    zedirezov::bench::printResult("report.pdf_on_disc_vs_image_render", pd / i, "ratio");
    for (const Other &o : others)
        zedirezov::bench::printResult(
            qPrintable(QStringLiteral("report.%1_vs_image_render").arg(QLatin1StringView(o.name))), o.ratio, "ratio");
    return 0;
}
