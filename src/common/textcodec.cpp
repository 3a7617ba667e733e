#include "common/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zedirezov {

// Never the label "GB2312": ICU turns bytes outside it into control
// characters without reporting an error. GB18030 is a superset of what a
// Chinese Windows system writes.
static constexpr const char *kWorkstationCodec = "GB18030";

QString decodeGbk(QByteArrayView bytes)
{
    QStringDecoder decoder(kWorkstationCodec, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encodeGbk(QStringView text)
{
    QStringEncoder encoder(kWorkstationCodec, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString decodeUtf8OrGbk(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeGbk(bytes);
}

} // namespace zedirezov
