#pragma once

#include <QByteArray>
#include <QFont>
#include <QStringList>

#include <memory>

class QTextDocument;

namespace zedirezov::report {

/// Reads the RTF that rich-text objects and rich-text data fields hold
/// into a QTextDocument: font and colour tables, code pages (936 = GBK through
/// \'hh bytes), \uN with \ucN, character and paragraph formatting, \par \line \tab,
/// simple tables with their cells' lines, shading and rows' least heights, and pictures
/// (\pict: PNG, JPEG, bitmaps and the bitmaps of metafiles; see richpicture.h). Unknown
/// destinations are skipped; a damaged document gives what was read up to the damage,
/// never a crash.
class RtfReader
{
public:
    RtfReader();
    ~RtfReader();

    /// The font for text that names none (a rich object's own Font.*).
    void setDefaultFont(const QFont &font);

    /// Fills `document` (cleared first) from `data`. Data that does not begin
    /// with "{\rtf" is taken as plain text (UTF-8 when valid, otherwise GBK).
    /// Returns false when the RTF was damaged (the document then holds what
    /// was read); warnings() tells what.
    bool read(const QByteArray &data, QTextDocument *document);

    /// Messages about damaged or unsupported parts of the last read.
    QStringList warnings() const;

    /// Convenience: a new document read from `data`.
    static std::unique_ptr<QTextDocument> toDocument(const QByteArray &data, const QFont &defaultFont = QFont());

    /// True when `data` begins with "{\rtf" (leading blanks allowed).
    static bool isRtf(const QByteArray &data);

private:
    QFont m_defaultFont;
    QStringList m_warnings;
};

} // namespace zedirezov::report
