#pragma once

#include <QString>
#include <QStringDecoder>

namespace zedirezov::jet {

/// Text as Jet stores it: UTF-16LE (surrogate pairs kept), the compressed form
/// that starts with FF FE (Jet 4), or bytes in the header's code page (Jet 3).
class TextDecoder
{
public:
    TextDecoder(int jetVersion, int codePage);

    QString decode(const uchar *data, int length) const;
    /// Code page bytes only (Jet 3 names and passwords).
    QString decodeCodePage(const uchar *data, int length) const;

    static QString fromUtf16Le(const uchar *data, int length);
    static QString fromCompressed(const uchar *data, int length);

private:
    int m_jetVersion;
    mutable QStringDecoder m_codePage;
};

} // namespace zedirezov::jet
