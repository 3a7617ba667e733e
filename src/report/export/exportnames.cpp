/*
 * Maps export formats to file extensions and names to formats, and makes a suggested text usable
 * as a file name. The cleaning first replaces single characters, then looks at the name as a
 * whole, since the replacement can change what the whole is.
 */
#include "report/export/reportexporter.h"

#include <algorithm>

namespace zedirezov::report {

namespace {

// Characters no file name holds here; control characters are refused everywhere.
bool unfitForFileName(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/')
        return true;
#ifdef Q_OS_WIN
    // Windows refuses these besides the ones above; elsewhere they stay in the name.
    return QStringView(u"\\:*?\"<>|").contains(c);
#else
    return false;
#endif
}

// Windows refuses these as a file's name before its first dot, whatever follows.
bool reservedOnWindows(QStringView name)
{
    // Without a dot indexOf() gives -1, for which left() returns the whole name. Trimming makes
    // "con .txt" match too.
    QStringView stem = name.left(name.indexOf(u'.')).trimmed();
    if (stem.compare(u"CON", Qt::CaseInsensitive) == 0 || stem.compare(u"PRN", Qt::CaseInsensitive) == 0
        || stem.compare(u"AUX", Qt::CaseInsensitive) == 0 || stem.compare(u"NUL", Qt::CaseInsensitive) == 0)
        return true;
    // Only COM and LPT with one digit from 1 to 9 are left to match; COM0 and COM10 pass.
    if (stem.size() != 4 || stem[3] < u'1' || stem[3] > u'9')
        return false;
    return stem.left(3).compare(u"COM", Qt::CaseInsensitive) == 0
        || stem.left(3).compare(u"LPT", Qt::CaseInsensitive) == 0;
}

} // namespace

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
    // Several names may lead to one format, as "tif" and "tiff" do. The whole name must match;
    // case and outer blanks do not matter.
    static constexpr Name names[] = {
        {u"pdf", ExportFormat::Pdf},   {u"tiff", ExportFormat::Tiff}, {u"tif", ExportFormat::Tiff},
        {u"rtf", ExportFormat::Rtf},   {u"word", ExportFormat::Rtf},  {u"bmp", ExportFormat::Bmp},
        {u"jpeg", ExportFormat::Jpeg}, {u"jpg", ExportFormat::Jpeg},  {u"html", ExportFormat::Html},
    };
    const QStringView trimmed = name.trimmed();
    for (const Name &n : names) {
        if (trimmed.compare(QStringView(n.text), Qt::CaseInsensitive) == 0)
            return n.format;
    }
    return std::nullopt;
}

QString safeFileBaseName(const QString &suggested)
{
    QString name = suggested;
    std::replace_if(name.begin(), name.end(), unfitForFileName, u'_');
    // These name no file of their own: an empty text becomes "_" and ".." becomes "__".
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString(std::max<qsizetype>(1, name.size()), u'_');
    // Checked on every platform, so "con.pdf" becomes "_con.pdf" everywhere.
    if (reservedOnWindows(name))
        name.prepend(u'_');
    return name;
}

} // namespace zedirezov::report
