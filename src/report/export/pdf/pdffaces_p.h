#pragma once

#include "truetypesubset_p.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>

#include <memory>

namespace zedirezov::report {

class PdfObjects;

/// The faces one PDF draws its text in, each embedded as a subset of the glyphs it uses:
/// numbered in the order they are first used, their glyphs too (CIDs from 0, glyph 0 first),
/// so that the same pages give the same file. The glyphs' outlines are the process's, taken
/// once (TrueTypeFace).
class PdfFaces
{
public:
    /// Whether a glyph run's face can be embedded.
    bool embeds(const QRawFont &font);
    /// The number of a glyph run's face in this document, -1 when it cannot be embedded.
    int faceOf(const QRawFont &font);
    /// The CID of a glyph of a face.
    int cid(int face, quint32 glyph);
    /// Names the text a CID stands for, where it has none yet.
    void name(int face, int cid, const QString &text);
    /// Whether a CID stands for some text.
    bool named(int face, int cid) const { return m_faces[face].text.contains(cid); }
    QString textOf(int face, int cid) const { return m_faces[face].text.value(cid); }
    /// A CID's advance in thousandths of the font's size.
    double advance(int face, int cid) const;

    int count() const { return int(m_faces.size()); }
    /// The number of the Type 0 font of face `face` when written from `first`.
    static int fontNumber(int first, int face) { return first + face * ObjectsPerFace; }
    /// Writes each face's objects, numbered from `first`: its font, CID font, descriptor,
    /// font file and map to Unicode.
    void writeTo(PdfObjects &objects, int first) const;

private:
    static constexpr int ObjectsPerFace = 5;
    struct Face
    {
        std::shared_ptr<TrueTypeFace> face;
        QRawFont unitFont; // at its units per em in pixels
        QList<TrueTypeGlyph> glyphs;
        QHash<quint32, int> cids; // looked up, never listed
        QMap<int, QString> text;
    };
    QList<Face> m_faces;
    QHash<QRawFont, bool> m_embeds;      // looked up, never listed
    QHash<QRawFont, int> m_byFont;       // looked up, never listed
    QHash<TrueTypeFace *, int> m_byFace; // looked up, never listed
};

} // namespace zedirezov::report
