/*
 * Carries an export from the checks to the finished files. The page list and the target's folder
 * are tested before a writer starts; the writer for the format then fills the job's output files,
 * which are committed together on success and discarded otherwise. The writers share one job,
 * holding the pages, options and files, and report through an outcome and an error text, from
 * which the result is made.
 */
#include "report/export/reportexporter.h"

#include "exportjob_p.h"

#include "report/render/preparedreport.h"

#include <QFileInfo>

namespace zedirezov::report {

namespace {

// The pages asked for, or *error when the report has none of them.
QList<int> checkedPages(const PreparedReport &report, const QList<int> &asked, const QString &target, QString *error)
{
    if (report.pageCount() == 0) {
        *error = OutputFiles::writeError(target, QStringLiteral("报表没有页"));
        return {};
    }
    if (asked.isEmpty()) {
        QList<int> all;
        for (int i = 0; i < report.pageCount(); ++i)
            all.append(i);
        return all;
    }
    // Pages count from 0 here and from 1 in the message: asking a report of three pages for page 3
    // names page 4.
    for (int page : asked) {
        if (page < 0 || page >= report.pageCount()) {
            *error = OutputFiles::writeError(target, QStringLiteral("报表没有第 %1 页").arg(page + 1));
            return {};
        }
    }
    return asked;
}

WriteOutcome writeFormat(ExportJob &job, QString *error)
{
    switch (job.format) {
    case ExportFormat::Pdf: return writePdfFile(job, error);
    case ExportFormat::Tiff: return writeTiffFile(job, error);
    case ExportFormat::Rtf: return writeRtfFile(job, error);
    case ExportFormat::Bmp:
    case ExportFormat::Jpeg: return writeImageFiles(job, error);
    case ExportFormat::Html: return writeHtmlFile(job, error);
    }
    // Leaves the error text empty, so exportReport puts in its general message.
    return WriteOutcome::Failed;
}

} // namespace

ExportResult exportReport(const PreparedReport &report, ExportFormat format, const QString &target,
                          const ExportOptions &options, const ExportProgress &progress, const ExportConfirm &confirm)
{
    ExportResult result;
    ExportJob job{report, format, QFileInfo(target).absoluteFilePath(), {}, options, progress, confirm, {}};
    job.pages = checkedPages(report, options.pages, target, &result.error);
    if (job.pages.isEmpty())
        return result;
    // Named for the document, not for the first of its files that would fail (an HTML's pictures).
    if (!QFileInfo(QFileInfo(job.target).absolutePath()).isDir()) {
        result.error = OutputFiles::writeError(target, QStringLiteral("文件夹不存在"));
        return result;
    }
    ensureFontSubstitutions();
    WriteOutcome outcome = writeFormat(job, &result.error);
    // The user may still cancel after the last page; asked before the commit, this sends the files
    // to the discard below.
    if (outcome == WriteOutcome::Written && !job.stillWanted())
        outcome = WriteOutcome::Cancelled;
    // When the commit itself fails, the outcome stays Written, so the code below discards the
    // files and reports an error, not a cancellation.
    if (outcome == WriteOutcome::Written && job.files.commit(&result.error)) {
        // An HTML document's pictures go with it; the document is what was written.
        result.files = format == ExportFormat::Html ? QStringList{job.target} : job.files.paths();
        return result;
    }
    job.files.discard();
    result.cancelled = outcome == WriteOutcome::Cancelled;
    if (result.cancelled)
        result.error.clear();
    else if (result.error.isEmpty())
        result.error = OutputFiles::writeError(target, QStringLiteral("导出失败"));
    return result;
}

} // namespace zedirezov::report
