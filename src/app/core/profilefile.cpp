#include "app/core/profilefile.h"

#include "common/regularfile.h"
#include "common/textcodec.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace zedirezov::app {

namespace {

// A character that a Chinese text saved as UTF-8 holds: CJK ideographs and
// punctuation, full-width forms. Each takes three bytes there.
bool chineseInUtf8(char32_t c)
{
    return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// A settings file saved as UTF-8 without a BOM. GBK stays the rule: GBK text
// is often valid UTF-8 too ("医院" is D2 BD D4 BA, two Cyrillic and Armenian
// letters in UTF-8), so UTF-8 is taken only when the whole file is valid and
// every character beyond ASCII is one a Chinese text holds.
std::optional<QString> plausibleUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    bool beyondAscii = false;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            continue;
        if (!chineseInUtf8(c))
            return std::nullopt;
        beyondAscii = true;
    }
    return beyondAscii ? std::optional<QString>(text) : std::nullopt;
}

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
    if (const std::optional<QString> utf8 = plausibleUtf8(bytes))
        return *utf8;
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
    // Only a regular file: an Autorun.inf that is a fifo would block the start.
    QFile file;
    if (files::openRegularFile(file, path))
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
