#include "report/export/exportjob_p.h"

#include "report/render/preparedreport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace zedirezov::report {

namespace {

// The page encoded in memory, then written whole: the image writers learn nothing of a full
// disc (Qt's JPEG writer hands libjpeg an error without a message, which it prints as its own
// text on standard error), while the write tells it with the disc's reason.
bool encodeImage(const QImage &page, const ExportJob &job, QByteArray *bytes, QString *why)
{
    const bool jpeg = job.format == ExportFormat::Jpeg;
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "bmp");
    if (jpeg)
        writer.setQuality(job.options.jpegQuality);
    // The paper is white, so that BMP needs no more than 24 bits a pixel.
    if (writer.write(page.convertToFormat(QImage::Format_RGB888)))
        return true;
    *why = writer.errorString();
    return false;
}

} // namespace

WriteOutcome writeImageFiles(ExportJob &job, QString *error)
{
    const QStringList paths = exportFileNames(job.target, job.format, int(job.pages.size()));
    for (int i = 0; i < job.pages.size(); ++i) {
        const QString &path = paths[i];
        const QImage page = job.report.renderPage(job.pages[i], job.dpi(96));
        if (page.isNull()) {
            *error = OutputFiles::writeError(path, QStringLiteral("分辨率太高"));
            return WriteOutcome::Failed;
        }
        QByteArray bytes;
        QString why;
        if (!encodeImage(page, job, &bytes, &why)) {
            *error = OutputFiles::writeError(path, why);
            return WriteOutcome::Failed;
        }
        QIODevice *file = job.files.open(path, error);
        if (!file || !job.files.write(file, bytes, error))
            return WriteOutcome::Failed;
        if (!job.pageDone(i + 1))
            return WriteOutcome::Cancelled;
    }
    return WriteOutcome::Written;
}

} // namespace zedirezov::report
