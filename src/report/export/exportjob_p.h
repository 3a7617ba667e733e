#pragma once

#include "report/export/reportexporter.h"

#include "outputfiles_p.h"

namespace zedirezov::report {

/// One export under way: what to write where, and the files it writes.
struct ExportJob
{
    const PreparedReport &report;
    ExportFormat format;
    QString target;   ///< absolute path of the (first) file
    QList<int> pages; ///< checked, never empty
    ExportOptions options;
    ExportProgress progress;
    ExportConfirm confirm;
    OutputFiles files;

    /// Reports `done` pages of pages.size(); false when the user cancelled.
    bool pageDone(int done) const { return !progress || progress(done, int(pages.size())); }
    /// While the written pages are finished and before they are put in place: false when the
    /// user cancelled meanwhile.
    bool stillWanted() const { return !confirm || confirm(); }
    /// options.dpi, or `fallback` when it is not set.
    int dpi(int fallback) const { return options.dpi > 0 ? options.dpi : fallback; }
};

/// What a format's writer ends with.
enum class WriteOutcome { Written, Failed, Cancelled };

// One writer per format: each writes its files through job.files and sets *error on failure.
WriteOutcome writePdfFile(ExportJob &job, QString *error);
WriteOutcome writeTiffFile(ExportJob &job, QString *error);
WriteOutcome writeImageFiles(ExportJob &job, QString *error);
WriteOutcome writeRtfFile(ExportJob &job, QString *error);
WriteOutcome writeHtmlFile(ExportJob &job, QString *error);

} // namespace zedirezov::report
