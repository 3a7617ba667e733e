#include "batch/filenameclaims.h"

#include "report/export/filenames.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// The fewest bytes a name is cut to (its extension, " (N)" and "-N" taking the rest of 255).
constexpr qsizetype kShortestCut = 200;

} // namespace

QStringList exportFiles(const QString &baseName, ExportFormat format, int pageCount, const QString &numberPart)
{
    const QString first = report::fittedBaseName(baseName, format, std::max(1, pageCount), numberPart) + u'.'
        + report::formatExtension(format);
    return report::exportFileNames(first, format, pageCount);
}

QString nameRoot(const QString &baseName)
{
    static const QRegularExpression numbered(u"( \\([0-9]+\\)|-[0-9]+)$"_s);
    // Names are cut to fit, never shorter than this: two that come out alike begin alike.
    QString root = report::cutToBytes(baseName, kShortestCut).toCaseFolded();
    for (qsizetype cut = root.size(); cut > 0; cut = root.size()) {
        root.remove(numbered);
        if (root.size() == cut)
            break;
    }
    return root;
}

QStringList FileNameClaims::claim(const QString &baseName, int pageCount)
{
    QStringList files = exportFiles(baseName, m_format, pageCount);
    for (int n = 2; !isFree(files); ++n)
        files = exportFiles(baseName, m_format, pageCount, u" (%1)"_s.arg(n));
    for (const QString &file : std::as_const(files))
        m_taken.insert(file.toCaseFolded());
    return files;
}

bool FileNameClaims::isFree(const QStringList &files) const
{
    for (const QString &file : files) {
        if (m_taken.contains(file.toCaseFolded()))
            return false;
    }
    return true;
}

} // namespace zedirezov::batch
