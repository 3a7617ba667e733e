#include "dicom/dicomtext.h"

#include <dcmtk/dcmdata/dcvr.h>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

// The VRs whose values may hold a backslash and line breaks: free text.
bool isFreeText(QLatin1StringView vr)
{
    return vr == "ST"_L1 || vr == "LT"_L1 || vr == "UT"_L1;
}

// What free text may hold of the control characters besides ESC, which only
// ISO 2022's code extensions need and UTF-8 never does.
bool isLineControl(char32_t c)
{
    return c == u'\n' || c == u'\f' || c == u'\r';
}

// The longest start of `text` whose UTF-8 takes at most `bytes` bytes, ending between characters.
QString cutToBytes(const QString &text, int bytes)
{
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1)) : text.at(end).unicode();
        const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (used + width > bytes)
            break;
        used += width;
        end += pair ? 2 : 1;
    }
    return text.first(end);
}

// `text` with each character for which `replace` holds made a space.
template <typename Replace>
QString withSpaces(QStringView text, Replace replace)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(replace(c) ? QChar(u' ') : c);
    return out;
}

} // namespace

int maximumValueLength(QLatin1StringView vr)
{
    const DcmVR dcmVr(QByteArray(vr.data(), vr.size()).constData());
    if (!dcmVr.isaString() || dcmVr.getValidEVR() == EVR_UNKNOWN)
        return 0;
    const Uint32 maximum = dcmVr.getMaxValueLength();
    return maximum >= 0x7FFFFFFF ? 0 : int(maximum);
}

QString dicomString(QStringView text, QLatin1StringView vr)
{
    const bool freeText = isFreeText(vr);
    const QString mended = withSpaces(text, [freeText](QChar c) {
                               if (c.category() == QChar::Other_Control)
                                   return !(freeText && isLineControl(c.unicode()));
                               return c == u'\\' && !freeText;
                           }).trimmed();
    const int maximum = maximumValueLength(vr);
    return maximum > 0 ? cutToBytes(mended, maximum).trimmed() : mended;
}

QString personNameValue(QStringView stored)
{
    const QString single = withSpaces(stored, [](QChar c) { return c == u'^' || c == u'='; });
    return dicomString(single, "PN"_L1);
}

} // namespace zedirezov::dicom
