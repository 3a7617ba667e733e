#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <memory>
#include <mutex>

namespace zedirezov::report {

/// One glyph as a TrueType 'glyf' entry in its face's own units, with its advance.
struct TrueTypeGlyph
{
    QByteArray outline; ///< the entry's bytes, padded to four; empty for a glyph without contours
    int advance = 0;
    int left = 0; ///< its leftmost x (the left side bearing)
};

/// What the PDF export needs of one installed face, kept for the whole process so that each
/// document after the first finds its glyphs converted: every export of a batch run draws
/// from the same few faces.
class TrueTypeFace
{
public:
    /// The record of the face a glyph run was drawn from, made at its first use; nullptr where
    /// the face cannot be embedded (no outlines, or its licence forbids it).
    static std::shared_ptr<TrueTypeFace> of(const QRawFont &font);

    QString postscriptName() const { return m_postscriptName; }
    int unitsPerEm() const { return m_unitsPerEm; }
    QRect box() const { return m_box; } ///< of all glyphs, y up, in units
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; } ///< below the baseline, negative
    double italicAngle() const { return m_italicAngle; }
    /// The face's names (a short 'name' table) and its own 'OS/2' table, which its subset carries.
    QByteArray nameTable() const { return m_name; }
    QByteArray os2Table() const { return m_os2; }

    /// The glyph, converted the first time from `unitFont`, the face at its units per em in pixels.
    TrueTypeGlyph glyph(const QRawFont &unitFont, quint32 index);

private:
    bool read(const QRawFont &font);

    QString m_postscriptName;
    int m_unitsPerEm = 1000;
    QRect m_box;
    int m_ascent = 0;
    int m_descent = 0;
    double m_italicAngle = 0;
    QByteArray m_name;
    QByteArray m_os2;
    std::mutex m_mutex;
    QHash<quint32, TrueTypeGlyph> m_glyphs;
};

/// A TrueType file of the glyphs given, renumbered from 0 in their order (the first should be
/// the face's glyph 0), with the tables a PDF reader needs of an embedded CID font.
QByteArray trueTypeFile(const TrueTypeFace &face, const QList<TrueTypeGlyph> &glyphs);

} // namespace zedirezov::report
