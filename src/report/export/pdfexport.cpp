/*
 * Paints the report into a PDF in memory, takes that apart into its objects, replaces the document
 * information and writes the whole to the job's target. The new information keeps the creation
 * date of the painted one, so the painted PDF has to be read first. A stop by the user travels
 * through a flag set while pages are painted, apart from failures, which leave a message.
 */
#include "exportjob_p.h"

#include "pdfobjects_p.h"

#include "report/render/pdfwriter.h"

#include <QBuffer>
#include <QRegularExpression>

namespace zedirezov::report {

namespace {

// The document information as this system signs it: QPdfWriter names itself as the producer
// and has no author.
QByteArray documentInfo(const QByteArray &written, const ExportOptions &options)
{
    // The group takes the parentheses along, so the date goes back in unchanged; without a match
    // the entry is left out.
    static const QRegularExpression created(QStringLiteral("/CreationDate\\s*(\\([^)]*\\))"));
    const QRegularExpressionMatch date = created.match(QString::fromLatin1(written));
    QByteArray info = "\n<<\n/Title " + pdfTextString(options.title);
    if (!options.author.isEmpty())
        info += "\n/Author " + pdfTextString(options.author);
    info += "\n/Creator " + pdfTextString(QStringLiteral("zedirezov"));
    info += "\n/Producer " + pdfTextString(QStringLiteral("zedirezov"));
    if (date.hasMatch())
        info += "\n/CreationDate " + date.captured(1).toLatin1();
    return info + "\n>>\n";
}

// The PDF as QPdfWriter paints it; empty when it stopped (*cancelled says whether the user did).
QByteArray paintedPdf(ExportJob &job, bool *cancelled)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    PdfSettings settings{job.options.title, job.pages, [&](int done, int) {
                             *cancelled = !job.pageDone(done);
                             return !*cancelled;
                         }};
    if (!paintPdf(job.report, buffer, settings))
        return {};
    return pdf;
}

} // namespace

WriteOutcome writePdfFile(ExportJob &job, QString *error)
{
    bool cancelled = false;
    const QByteArray painted = paintedPdf(job, &cancelled);
    // Tested before the empty result, which a stopped painting gives too and which would otherwise
    // be reported as a failure.
    if (cancelled)
        return WriteOutcome::Cancelled;
    PdfObjects objects;
    if (painted.isEmpty() || !objects.read(painted) || objects.infoNumber() <= 0) {
        *error = OutputFiles::writeError(job.target, QStringLiteral("PDF 不能生成"));
        return WriteOutcome::Failed;
    }
    objects.replace(objects.infoNumber(), documentInfo(objects.body(objects.infoNumber()), job.options));
    QIODevice *file = job.files.open(job.target, error);
    if (!file)
        return WriteOutcome::Failed;
    return job.files.write(file, objects.write(), error) ? WriteOutcome::Written : WriteOutcome::Failed;
}

} // namespace zedirezov::report
