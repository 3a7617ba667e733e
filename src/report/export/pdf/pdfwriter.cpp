#include "report/export/exportjob_p.h"

#include "pdfboldcopies_p.h"
#include "pdfobjects_p.h"
#include "pdfpictures_p.h"
#include "pdftext_p.h"

#include "report/export/pdf/pdfpainter.h"
#include "report/render/preparedreport.h"

#include <QBuffer>

namespace zedirezov::report {

namespace {

// The creation date: the one given, as its wall-clock time (its zone unknown
// to the PDF), or QPdfWriter's, "(D:20091231120000Z)", kept as it wrote it.
QByteArray creationDate(QByteArrayView written, const ExportOptions &options)
{
    if (options.created.isValid())
        return "(D:" + options.created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ')';
    const qsizetype key = written.indexOf("/CreationDate");
    const qsizetype open = key < 0 ? -1 : written.indexOf('(', key);
    const qsizetype close = open < 0 ? -1 : written.indexOf(')', open);
    return close > open ? written.sliced(open, close - open + 1).toByteArray() : QByteArray();
}

// The document information as this system signs it: QPdfWriter names itself as the producer
// and has no author.
QByteArray documentInfo(QByteArrayView written, const ExportOptions &options)
{
    QByteArray info = "\n<<\n/Title " + pdfTextString(options.title);
    if (!options.author.isEmpty())
        info += "\n/Author " + pdfTextString(options.author);
    info += "\n/Creator " + pdfTextString(QStringLiteral("zedirezov"));
    info += "\n/Producer " + pdfTextString(QStringLiteral("zedirezov"));
    const QByteArray created = creationDate(written, options);
    if (!created.isEmpty())
        info += "\n/CreationDate " + created;
    return info + "\n>>\n";
}

// The PDF as QPdfWriter paints it, the pictures as placeholders; empty when it stopped
// (*cancelled says whether the user did).
QByteArray paintedPdf(ExportJob &job, PdfPictures &pictures, PdfText &text, bool *cancelled)
{
    const GlyphSinkScope sink(&text);
    const PreparedReport painted = pictures.withPlaceholders(job.report, job.pages);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    PdfSettings settings{job.options.title,
                         {},
                         [&](int done, int) {
                             *cancelled = !job.pageDone(done);
                             return !*cancelled;
                         },
                         true}; // the placeholders' pixels stay readable; the pictures with transparency lose nothing
    if (!paintPdf(painted, buffer, settings))
        return {};
    mendUnicodeMaps(pdf);
    return pdf;
}

} // namespace

WriteOutcome writePdfFile(ExportJob &job, QString *error)
{
    bool cancelled = false;
    PdfPictures pictures(job.options.jpegQuality);
    PdfText text;
    const QByteArray painted = paintedPdf(job, pictures, text, &cancelled);
    if (cancelled)
        return WriteOutcome::Cancelled;
    PdfObjects objects;
    if (painted.isEmpty() || !objects.read(painted) || objects.infoNumber() <= 0) {
        *error = OutputFiles::writeError(job.target, QStringLiteral("PDF 不能生成"));
        return WriteOutcome::Failed;
    }
    objects.replace(objects.infoNumber(), documentInfo(objects.body(objects.infoNumber()), job.options));
    text.replaceIn(objects);
    mergeBoldCopies(objects);
    if (!job.stillWanted() || !pictures.replaceIn(objects, [&job] { return job.stillWanted(); }))
        return WriteOutcome::Cancelled;
    QIODevice *file = job.files.open(job.target, error);
    if (!file)
        return WriteOutcome::Failed;
    if (objects.writeTo(file))
        return WriteOutcome::Written;
    *error = OutputFiles::writeError(job.target, file->errorString());
    return WriteOutcome::Failed;
}

} // namespace zedirezov::report
