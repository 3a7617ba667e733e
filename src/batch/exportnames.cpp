/*
 * Names a report's files and keeps the names given out by one ExportFileNames apart. claim() tries
 * the plain base name, then numbered ones, and records the files it settles on; nameRoot() strips
 * such numbers again.
 */
#include "batch/exportnames.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

QStringList exportFiles(const QString &baseName, ExportFormat format, int pageCount)
{
    const QString extension = u'.' + report::formatExtension(format);
    QStringList files{baseName + extension};
    if (format == ExportFormat::Bmp || format == ExportFormat::Jpeg) {
        // Page 1 has the bare name, so a count of 0 or 1 still gives one file.
        for (int page = 2; page <= pageCount; ++page)
            files.append(u"%1-%2%3"_s.arg(baseName, QString::number(page), extension));
    }
    return files;
}

QString nameRoot(const QString &baseName)
{
    static const QRegularExpression numbered(u"( \\([0-9]+\\)|-[0-9]+)$"_s);
    QString root = baseName.toCaseFolded();
    // One suffix goes per pass: "A (2)-3" becomes "a (2)", then "a".
    for (qsizetype cut = root.size(); cut > 0; cut = root.size()) {
        root.remove(numbered);
        if (root.size() == cut)
            break;
    }
    return root;
}

QStringList ExportFileNames::claim(const QString &baseName, int pageCount)
{
    QStringList files = exportFiles(baseName, m_format, pageCount);
    // All files must be free together: with page name "A-2" taken, a two-page JPEG "A" moves to "A
    // (2)".
    for (int n = 2; !isFree(files); ++n)
        files = exportFiles(u"%1 (%2)"_s.arg(baseName, QString::number(n)), m_format, pageCount);
    for (const QString &file : std::as_const(files))
        m_taken.insert(file.toCaseFolded());
    return files;
}

bool ExportFileNames::isFree(const QStringList &files) const
{
    for (const QString &file : files) {
        if (m_taken.contains(file.toCaseFolded()))
            return false;
    }
    return true;
}

} // namespace zedirezov::batch
