#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace zedirezov::report {

class PreparedReport;

/// The file formats a prepared report is exported to.
enum class ExportFormat { Pdf, Tiff, Rtf, Bmp, Jpeg, Html };

/// The format's file extension without the dot: "pdf", "tif", "rtf", "bmp", "jpg", "html".
QString formatExtension(ExportFormat format);
/// The format of a name such as "pdf", "TIFF", "jpg" or "word" (any case); none for an unknown name.
std::optional<ExportFormat> formatFromName(QStringView name);

struct ExportOptions
{
    QList<int> pages; ///< 0-based page indexes to write, in order; empty = all
    int dpi = 0;      ///< 0 = the format's default (TIFF 200, BMP/JPEG 96)
    int jpegQuality = 90;
    bool compress = true; ///< TIFF
    QString title;        ///< the suggested export name
    QString author;       ///< the hospital name
    QDateTime created;    ///< PDF: its creation date; invalid: the time it is written
};

struct ExportResult
{
    QStringList files; ///< what was written (exportFileNames(); HTML: the document)
    QString error;     ///< empty when written; the text for the user (names the file)
    bool cancelled = false;
    bool ok() const { return error.isEmpty() && !cancelled; }
};

/// progress(done, total) is called after each page; returning false cancels (nothing is left behind).
using ExportProgress = std::function<bool(int done, int total)>;
/// Asked while the written pages are finished (a PDF's pictures put in, one by one) and once
/// more just before the files are put in place: false cancels as progress() does.
using ExportConfirm = std::function<bool()>;

/// Writes `report` to `target` (a full path with its extension). Each file is written to a temporary
/// file beside its target and renamed into place, so a failure (unwritable folder, disc full) leaves
/// no half-written file and an existing file is replaced only by a complete one.
ExportResult exportReport(const PreparedReport &report, ExportFormat format, const QString &target,
                          const ExportOptions &options = {}, const ExportProgress &progress = {},
                          const ExportConfirm &confirm = {});

/// The files an export of `pageCount` pages in `format` writes to `target` (a path or a file name):
/// `target` itself, and for BMP and JPEG one image a page, NAME.jpg, NAME-2.jpg, NAME-3.jpg…,
/// NAME cut at a character boundary where it must be so that the last page's name fits 255 bytes.
QStringList exportFileNames(const QString &target, ExportFormat format, int pageCount);

/// "1,3-5" -> {0,2,3,4} (1-based text, 0-based indexes, ascending, each once; "3-" runs to the last page);
/// empty text = all pages {0, ..., pageCount-1}; *error set (and {} returned) for a text that is no range
/// or names a page the report does not have.
QList<int> parsePageRange(QStringView text, int pageCount, QString *error);

} // namespace zedirezov::report
