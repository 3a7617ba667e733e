#include "app/core/profilefile.h"

#include "common/textcodec.h"

#include <QFile>
#include <QStringDecoder>

namespace zedirezov::app {

namespace {

// Decodes the whole file first: a GBK trail byte may be '[' or ']', so the
// lines must not be split on bytes.
QString decodeProfile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    return decodeGbk(bytes);
}

// Cuts a value at the byte limit of the code page without splitting a character.
QString cutToLimit(const QString &value)
{
    if (value.size() * 2 <= ProfileFile::kMaxValueBytes)
        return value;
    int bytes = 0;
    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype step = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const int width = int(encodeGbk(QStringView(value).mid(i, step)).size());
        if (bytes + width > ProfileFile::kMaxValueBytes)
            break;
        bytes += width;
        i += step;
    }
    return value.left(i);
}

// Windows strips one pair of matching quotes around a value.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

ProfileFile::ProfileFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        m_text = decodeProfile(file.read(1 << 20)); // a settings file is small
}

ProfileFile ProfileFile::fromBytes(const QByteArray &bytes)
{
    ProfileFile profile;
    profile.m_text = decodeProfile(bytes);
    return profile;
}

QString ProfileFile::value(QStringView section, QStringView key, const QString &defaultValue) const
{
    bool inSection = false;
    const auto lines = QStringView(m_text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // The first section of a name is the one read, as Windows does.
            if (inSection)
                return defaultValue;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return cutToLimit(unquote(line.mid(eq + 1).trimmed().toString()));
    }
    return defaultValue;
}

} // namespace zedirezov::app
