/*
 * Writes each page of the report as a JPEG or BMP file of its own. For each page writeImageFiles
 * derives a path, renders the page, opens the file through job.files and lets writeImage encode
 * straight onto that device. The first failure or a cancel ends the loop.
 */
#include "exportjob_p.h"

#include "report/render/preparedreport.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace zedirezov::report {

namespace {

// The file of the n-th page written (from 0): NAME.jpg, then NAME-2.jpg, NAME-3.jpg ...
QString pageFileName(const QString &target, int n)
{
    if (n == 0)
        return target;
    // Only the last suffix counts: for out/report.v2.jpg and n = 1 the result is
    // out/report.v2-2.jpg. Without a suffix, out/report gives out/report-2.
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral("-%1").arg(n + 1) + suffix;
}

bool writeImage(QIODevice *file, const QImage &page, const ExportJob &job, QString *why)
{
    const bool jpeg = job.format == ExportFormat::Jpeg;
    QImageWriter writer(file, jpeg ? "jpeg" : "bmp");
    if (jpeg)
        writer.setQuality(job.options.jpegQuality);
    // The paper is white, so that BMP needs no more than 24 bits a pixel.
    if (writer.write(page.convertToFormat(QImage::Format_RGB888)))
        return true;
    *why = OutputFiles::reason(file, writer.errorString());
    return false;
}

} // namespace

WriteOutcome writeImageFiles(ExportJob &job, QString *error)
{
    for (int i = 0; i < job.pages.size(); ++i) {
        const QString path = pageFileName(job.target, i);
        const QImage page = job.report.renderPage(job.pages[i], job.dpi(96));
        if (page.isNull()) {
            *error = OutputFiles::writeError(path, QStringLiteral("分辨率太高"));
            return WriteOutcome::Failed;
        }
        // Opening this file first closes the previous page's, so an error here may be that file's
        // failed flush and then names its path.
        QIODevice *file = job.files.open(path, error);
        if (!file)
            return WriteOutcome::Failed;
        QString why;
        if (!writeImage(file, page, job, &why)) {
            *error = OutputFiles::writeError(path, why);
            return WriteOutcome::Failed;
        }
        if (!job.pageDone(i + 1))
            return WriteOutcome::Cancelled;
    }
    return WriteOutcome::Written;
}

} // namespace zedirezov::report
