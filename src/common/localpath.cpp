#include "common/localpath.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace zedirezov::files {

namespace {

constexpr char16_t kFirstEscape = 0xDC80; // byte 0x80; ASCII bytes are always valid
constexpr char16_t kLastEscape = 0xDCFF;

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when there is none:
// overlong forms, encoded surrogates and code points beyond U+10FFFF are no sequence.
qsizetype sequenceAt(QByteArrayView bytes, qsizetype at)
{
    const auto lead = uchar(bytes[at]);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, point = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, point = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, point = lead & 0x07, least = 0x10000;
    if (length == 0 || at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = uchar(bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (next & 0x3F);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return point < least || point > 0x10FFFF || surrogate ? 0 : length;
}

// The escaped byte a lone surrogate at `at` stands for, or -1: half of a pair is no escape.
int escapedByteAt(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    if (unit < kFirstEscape || unit > kLastEscape || (at > 0 && text[at - 1].isHighSurrogate()))
        return -1;
    return unit - 0xDC00;
}

bool hasEscapes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapedByteAt(text, i) >= 0)
            return true;
    }
    return false;
}

} // namespace

QString decodeLocalName(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    qsizetype run = 0; // start of the valid bytes not yet taken
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = sequenceAt(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(run, at - run));
        name += QChar(char16_t(0xDC00 + uchar(bytes[at])));
        run = ++at;
    }
    return name + QString::fromUtf8(bytes.sliced(run));
}

QByteArray encodeLocalPath(QStringView path)
{
    if (!hasEscapes(path))
        return path.toUtf8();
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype at = 0; at < path.size(); ++at) {
        const int escaped = escapedByteAt(path, at);
        if (escaped < 0)
            continue;
        bytes += path.sliced(run, at - run).toUtf8();
        bytes += char(escaped);
        run = at + 1;
    }
    return bytes + path.sliced(run).toUtf8();
}

QString escapedName(const QString &name)
{
    if (!hasEscapes(name))
        return name;
    QString shown;
    for (qsizetype at = 0; at < name.size(); ++at) {
        const int escaped = escapedByteAt(name, at);
        if (escaped < 0)
            shown += name.at(at);
        else
            shown += QStringLiteral("\\x") + QString::number(escaped, 16).toUpper(); // always two digits
    }
    return shown;
}

QString displayPath(const QString &path)
{
    return escapedName(QDir::toNativeSeparators(path));
}

QStringList regularFileNames(const QString &folder)
{
    DIR *dir = ::opendir(encodeLocalPath(folder).constData());
    if (!dir)
        return {};
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link counts as what it ends at; a dangling one as nothing.
            struct stat st
            {};
            regular = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.append(decodeLocalName(QByteArrayView(name, qsizetype(std::strlen(name)))));
    }
    ::closedir(dir);
    return names;
}

} // namespace zedirezov::files
