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

} // namespace zedirezov
