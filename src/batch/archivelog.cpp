/*
 * Writes CSV rows to a file, one flushed row at a time. The constructor opens the file and puts
 * down the byte order mark and the header; add() then sends rows through writeRow(), which passes
 * each cell to csvCell(), and close() ends the record. File errors are thrown as Failure with the
 * path and the system's reason.
 */
#include "batch/archivelog.h"

#include "common/failure.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

QString csvCell(const QString &value)
{
    QString cell = value;
    // The apostrophe goes in before the quoting, so it lands inside the quotes: `=A,1` becomes
    // `'=A,1` and then `"'=A,1"`.
    if (!cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front()))
        cell.prepend(u'\'');
    if (!cell.contains(u'"') && !cell.contains(u',') && !cell.contains(u'\n') && !cell.contains(u'\r'))
        return cell;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // `a"b` becomes `"a""b"`.
    cell.replace(u"\""_s, u"\"\""_s);
    return u'"' + cell + u'"';
}

namespace {

Failure writeFailure(const QFile &file)
{
    return Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

} // namespace

ArchiveLog::ArchiveLog(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw writeFailure(m_file);
    if (m_file.write("\xEF\xBB\xBF") != 3)
        throw writeFailure(m_file);
    writeRow({u"patient id"_s, u"patient name"_s, u"file"_s, u"SOP Instance UID"_s, u"outcome"_s, u"reason"_s});
}

void ArchiveLog::add(const QString &patientId, const QString &patientName, const QString &file,
                     const QString &sopInstanceUid, const QString &outcome, const QString &reason)
{
    if (isOpen())
        writeRow({patientId, patientName, QDir::toNativeSeparators(file), sopInstanceUid, outcome, reason});
}

void ArchiveLog::writeRow(const QStringList &cells)
{
    QStringList quoted;
    for (const QString &cell : cells)
        quoted.append(csvCell(cell));
    const QByteArray line = quoted.join(u',').toUtf8() + "\r\n";
    if (m_file.write(line) != line.size() || !m_file.flush())
        throw writeFailure(m_file);
}

void ArchiveLog::close()
{
    if (!isOpen())
        return;
    // The result is kept until the file is closed, so a failed flush still throws but does not
    // leave the file open.
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        throw writeFailure(m_file);
}

} // namespace zedirezov::batch
