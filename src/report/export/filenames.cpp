#include "report/export/filenames.h"

#include "common/textcodec.h"

#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::report {

namespace {

// HTML's pictures go to the folder NAME_files beside NAME.html.
constexpr qsizetype kHtmlFolderRoom = 6;
// Room after a base name that leaves every format's extension and HTML's folder.
constexpr qsizetype kExtensionRoom = kHtmlFolderRoom;

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control; // C0, DEL and C1
}

// What a character becomes in a name: itself, another one, or nothing (0).
char16_t fitted(QChar c, NameRule rule)
{
    if (isBidiControl(c.unicode())) // a name must show what it is
        return 0;
    if (isControl(c) || c == u'/')
        return u'_';
#ifndef Q_OS_WIN
    if (rule == NameRule::Local)
        return c.unicode();
#endif
    if (c == u':')
        return rule == NameRule::Portable ? u'.' : u'_';
    return QStringView(u"\\*?\"<>|").contains(c) ? u'_' : c.unicode();
}

bool isReservedStem(QStringView stem)
{
    for (const char16_t *device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (stem.compare(QStringView(device), Qt::CaseInsensitive) == 0)
            return true;
    }
    if (stem.size() != 4 || !(QStringView(u"123456789\u00B9\u00B2\u00B3").contains(stem[3])))
        return false;
    return stem.left(3).compare(u"COM", Qt::CaseInsensitive) == 0
        || stem.left(3).compare(u"LPT", Qt::CaseInsensitive) == 0;
}

// Windows refuses these as a file's name before its first dot, whatever follows.
bool reservedOnWindows(QStringView name)
{
    return isReservedStem(name.left(name.indexOf(u'.')).trimmed());
}

qsizetype utf8Bytes(char32_t point)
{
    return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

} // namespace

qsizetype fileNameBytes(QStringView name)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += utf8Bytes(name[i].unicode()); // a lone surrogate counted as 3, never fewer than it takes
        }
    }
    return bytes;
}

QString cutToBytes(QStringView text, qsizetype bytes)
{
    if (fileNameBytes(text) <= bytes)
        return text.toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype cut = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        if (fileNameBytes(text.left(at)) > bytes)
            break;
        cut = at;
    }
    return text.left(cut).toString();
}

QString safeFileBaseName(const QString &suggested, NameRule rule)
{
    QString name;
    name.reserve(suggested.size());
    for (const QChar c : suggested) {
        if (const char16_t kept = fitted(c, rule))
            name += QChar(kept);
    }
    name = cutToBytes(name, kMaxFileNameBytes - kExtensionRoom);
    if (rule == NameRule::Portable) {
        // Windows drops a trailing dot or space, so that two names would become one.
        while (name.endsWith(u'.') || name.endsWith(u' '))
            name.chop(1);
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString(std::max<qsizetype>(1, name.size()), u'_');
    if (reservedOnWindows(name))
        name.prepend(u'_');
    return name;
}

QString fittedBaseName(QStringView baseName, ExportFormat format, int pageCount, QStringView numberPart)
{
    qsizetype room = std::max<qsizetype>(1 + formatExtension(format).size(),
                                         format == ExportFormat::Html ? kHtmlFolderRoom : 0);
    if ((format == ExportFormat::Bmp || format == ExportFormat::Jpeg) && pageCount > 1)
        room += 1 + QString::number(pageCount).size(); // "-10"
    return cutToBytes(baseName, kMaxFileNameBytes - room - fileNameBytes(numberPart)).append(numberPart);
}

namespace {

// The name of the n-th page (from 0) of `count` under the file name `first`.
QString pageFileName(const QString &first, int n, int count)
{
    if (n == 0)
        return first;
    const qsizetype dot = first.lastIndexOf(u'.');
    const QStringView stem = dot < 0 ? QStringView(first) : QStringView(first).left(dot);
    const QStringView suffix = dot < 0 ? QStringView() : QStringView(first).sliced(dot);
    const qsizetype room = 1 + QString::number(std::max(count, n + 1)).size() + fileNameBytes(suffix);
    QString name = cutToBytes(stem, kMaxFileNameBytes - room);
    name += u'-' + QString::number(n + 1);
    return name.append(suffix);
}

} // namespace

QStringList exportFileNames(const QString &target, ExportFormat format, int pageCount)
{
    const bool images = format == ExportFormat::Bmp || format == ExportFormat::Jpeg;
    const int count = images ? std::max(1, pageCount) : 1;
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder = target.left(slash + 1);
    const QString first = target.sliced(slash + 1);
    QStringList names;
    names.reserve(count);
    for (int n = 0; n < count; ++n)
        names.append(folder + pageFileName(first, n, count));
    return names;
}

} // namespace zedirezov::report
