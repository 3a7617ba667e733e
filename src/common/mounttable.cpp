#include "common/mounttable.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace zedirezov::files {

namespace {

// A field of the mount table: space, tab, newline and backslash are written as \040, \011,
// \012 and \134.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7';
        if (!octal) {
            out += field[i];
            continue;
        }
        out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
        i += 3;
    }
    return out;
}

// Whether the mount point holds `path`: itself, or a folder below it.
bool holds(const QByteArray &mountPoint, const QByteArray &path)
{
    if (mountPoint == "/")
        return path.startsWith('/');
    return path.startsWith(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The folder itself, or its nearest parent that exists, with its links resolved.
QString existingCanonical(const QString &folder)
{
    for (QFileInfo info(QFileInfo(folder).absoluteFilePath());; info = QFileInfo(info.absolutePath())) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        if (info.isRoot())
            return {};
    }
}

} // namespace

QString fileSystemTypeIn(const QString &path, const QByteArray &mounts)
{
    const QByteArray bytes = QFile::encodeName(path);
    qsizetype longest = -1;
    QByteArray type;
    for (const QByteArray &line : mounts.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        const QByteArray mountPoint = unescaped(fields.at(1));
        // The last mount at a point covers those before it.
        if (mountPoint.size() >= longest && holds(mountPoint, bytes)) {
            longest = mountPoint.size();
            type = fields.at(2);
        }
    }
    return QString::fromUtf8(type);
}

bool holdsOnlyPortableNames(const QString &folder)
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    const QString path = existingCanonical(folder);
    if (path.isEmpty() || !table.open(QIODevice::ReadOnly))
        return false;
    // Read whole: the table is a generated file whose size() is 0.
    const QString type = fileSystemTypeIn(path, table.readAll());
    // fuseblk: NTFS-3G and exFAT through FUSE on a disc; fuse.*: the same drivers, or FAT's, on an image.
    for (const char *portable : {"vfat", "msdos", "exfat", "cifs", "smb3", "ntfs", "ntfs3", "fuseblk", "fuse.fusefat",
                                 "fuse.exfat", "fuse.ntfs-3g", "fuse.lowntfs-3g"}) {
        if (type == QLatin1StringView(portable))
            return true;
    }
    return false;
}

} // namespace zedirezov::files
