#pragma once

#include "report/export/reportexporter.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace zedirezov::batch {

using report::ExportFormat;

/// The files a report of `pageCount` pages is written to under `baseName`
/// (report::exportFileNames(): one NAME.ext, or for BMP and JPEG one image per
/// page, NAME.ext, NAME-2.ext…), with `numberPart` (" (2)") after NAME. NAME is cut at a character boundary
/// so that every file (and HTML's NAME_files folder) fits 255 bytes, keeping the
/// number, the page's "-N" and the extension whole.
QStringList exportFiles(const QString &baseName, ExportFormat format, int pageCount, const QString &numberPart = {});

/// What is left of a base name without the numbers FileNameClaims and the
/// image pages add at its end (" (2)", "-2"), over and over, case-folded: two
/// base names can only be given a file name alike when their roots are equal.
QString nameRoot(const QString &baseName);

/// The names given out in one export run. A report whose suggested name is
/// taken gets "NAME (2)", "NAME (3)"…, the first whose files are all free.
/// Names are compared without regard to case, so that the folder can be
/// copied to a disc that ignores case.
class FileNameClaims
{
public:
    explicit FileNameClaims(ExportFormat format) : m_format(format) {}

    /// Claims the files of a report and returns them, the first being the target.
    QStringList claim(const QString &baseName, int pageCount);

private:
    bool isFree(const QStringList &files) const;

    ExportFormat m_format;
    QSet<QString> m_taken; // case-folded
};

} // namespace zedirezov::batch
