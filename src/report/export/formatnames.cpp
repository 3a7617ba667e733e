/*
 * Keeps two separate lists, one from a format to its file extension and one from a name to its
 * format, so a new format has to be entered in both.
 */
#include "report/export/reportexporter.h"

namespace zedirezov::report {

QString formatExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::Tiff: return QStringLiteral("tif");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Bmp: return QStringLiteral("bmp");
    case ExportFormat::Jpeg: return QStringLiteral("jpg");
    case ExportFormat::Html: return QStringLiteral("html");
    }
    return {};
}

std::optional<ExportFormat> formatFromName(QStringView name)
{
    struct Name
    {
        const char16_t *text;
        ExportFormat format;
    };
    // Several names may lead to one format, so formatExtension() need not give back the name that
    // came in: "word" finds Rtf, whose extension is "rtf".
    static constexpr Name names[] = {
        {u"pdf", ExportFormat::Pdf},   {u"tiff", ExportFormat::Tiff}, {u"tif", ExportFormat::Tiff},
        {u"rtf", ExportFormat::Rtf},   {u"word", ExportFormat::Rtf},  {u"bmp", ExportFormat::Bmp},
        {u"jpeg", ExportFormat::Jpeg}, {u"jpg", ExportFormat::Jpeg},  {u"html", ExportFormat::Html},
    };
    // Blanks around the name are dropped, the rest must match whole: " TIFF " is found, ".tif" is
    // not.
    const QStringView trimmed = name.trimmed();
    for (const Name &n : names) {
        if (trimmed.compare(QStringView(n.text), Qt::CaseInsensitive) == 0)
            return n.format;
    }
    return std::nullopt;
}

} // namespace zedirezov::report
