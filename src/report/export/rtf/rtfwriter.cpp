/*
 * Exports the job's chosen pages as one RTF document: each opens a section and is filled by its
 * own RtfPage, while the document and the picture store are shared by all.
 */
#include "report/export/exportjob_p.h"

#include "report/export/picturefiles_p.h"
#include "rtfdocument_p.h"
#include "rtfpage_p.h"

#include "report/render/preparedreport.h"

#include <QIODevice>

namespace zedirezov::report {

WriteOutcome writeRtfFile(ExportJob &job, QString *error)
{
    RtfDocument document;
    PictureFiles pictures(job.options.jpegQuality);
    for (int i = 0; i < job.pages.size(); ++i) {
        const PreparedPage &page = job.report.pages[job.pages[i]];
        document.startPage(QSizeF(page.widthMm, page.heightMm), page.marginsMm, i == 0);
        RtfPage(document, pictures).write(page);
        if (!job.pageDone(i + 1))
            return WriteOutcome::Cancelled;
    }
    // Opened only after the last page, so a cancelled export never gets to the target file.
    QIODevice *file = job.files.open(job.target, error);
    if (!file)
        return WriteOutcome::Failed;
    return job.files.write(file, document.document(job.options.title, job.options.author), error)
        ? WriteOutcome::Written
        : WriteOutcome::Failed;
}

} // namespace zedirezov::report
