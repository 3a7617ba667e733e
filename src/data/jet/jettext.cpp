#include "data/jet/jettext.h"

#include <cstring>

namespace zedirezov::jet {

namespace {

QByteArray codecName(int codePage)
{
    // The workstation's Chinese code page is read as GB18030, its superset.
    if (codePage == 936)
        return QByteArrayLiteral("GB18030");
    return "windows-" + QByteArray::number(codePage);
}

} // namespace

TextDecoder::TextDecoder(int jetVersion, int codePage)
    : m_jetVersion(jetVersion), m_codePage(codecName(codePage).constData(), QStringConverter::Flag::Stateless)
{
    if (!m_codePage.isValid())
        m_codePage = QStringDecoder("windows-1252", QStringConverter::Flag::Stateless);
    if (!m_codePage.isValid())
        m_codePage = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
}

QString TextDecoder::decode(const uchar *data, int length) const
{
    if (m_jetVersion == 3)
        return decodeCodePage(data, length);
    if (length >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return fromCompressed(data + 2, length - 2);
    return fromUtf16Le(data, length);
}

QString TextDecoder::decodeCodePage(const uchar *data, int length) const
{
    return m_codePage.decode(QByteArrayView(data, length));
}

QString TextDecoder::fromUtf16Le(const uchar *data, int length)
{
    // An odd trailing byte cannot be a character: it is left out.
    QString text(length / 2, Qt::Uninitialized);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(text.data(), data, size_t(length / 2) * 2);
    } else {
        for (int i = 0; i < length / 2; ++i)
            text[i] = QChar(ushort(data[2 * i] | (data[2 * i + 1] << 8)));
    }
    return text;
}

QString TextDecoder::fromCompressed(const uchar *data, int length)
{
    // One-byte mode first; a 00 byte switches between one- and two-byte mode.
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    // For example 41 42 00 2D 4E 00 43 gives A, B, U+4E2D and C: the first 00 turns two-byte mode
    // on, the second turns it off.
    bool oneByte = true;
    for (int i = 0; i < length;) {
        if (data[i] == 0) {
            oneByte = !oneByte;
            ++i;
        } else if (oneByte) {
            *out++ = QChar(ushort(data[i++]));
        } else if (i + 1 < length) {
            *out++ = QChar(ushort(data[i] | (data[i + 1] << 8)));
            i += 2;
        } else {
            // A single byte left over in two-byte mode is dropped.
            break;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

} // namespace zedirezov::jet
