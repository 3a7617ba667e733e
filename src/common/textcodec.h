#pragma once

#include <QByteArray>
#include <QString>

namespace zedirezov {

/// Decodes bytes that the workstation wrote in its system code page
/// (GB2312/GBK; read as GB18030, its superset).
QString decodeGbk(QByteArrayView bytes);

/// Encodes text into the workstation's code page (GB18030).
QByteArray encodeGbk(QStringView text);

/// Decodes an attribute that claims to be UTF-8 but may hold raw GBK bytes:
/// UTF-8 when the bytes are valid UTF-8, GBK otherwise.
QString decodeUtf8OrGbk(QByteArrayView bytes);

/// True for the marks that turn the text around them (Unicode's Bidi_Control: U+061C, U+200E,
/// U+200F, U+202A-U+202E, U+2066-U+2069): a file name keeps none, a summary line shows them.
constexpr bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace zedirezov
