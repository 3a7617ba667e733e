#pragma once

#include "report/export/picturefiles_p.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <functional>

namespace zedirezov::report {

class PdfObjects;
class PreparedReport;

/// QPdfWriter encodes every picture as JPEG again, at its full size, which takes most
/// of a PDF's time. While it paints, each opaque picture is a tiny placeholder; in the
/// written PDF the placeholder's image object is then replaced by the picture's own
/// JPEG file as it was read, or, without one or where it is finer than 300 dpi of the
/// size it prints at, by the picture encoded once at no more than that.
class PdfPictures
{
public:
    explicit PdfPictures(int jpegQuality) : m_files(jpegQuality) {}

    /// The pages (0-based, in order) with each opaque picture standing in by a placeholder,
    /// the page backgrounds as pictures too: what QPdfWriter is to paint.
    PreparedReport withPlaceholders(const PreparedReport &report, const QList<int> &pages);
    /// Puts the pictures into the painted PDF in place of their placeholders; goOn, when
    /// given, is asked after each picture and stops it with false (the export was cancelled).
    bool replaceIn(PdfObjects &objects, const std::function<bool()> &goOn = {});

    /// Whether a PDF can embed the JPEG file as it is: 8-bit baseline or progressive with one
    /// or three components, of the size given. *components receives their number.
    static bool embeddable(const QByteArray &jpeg, const QSize &size, int *components);

private:
    struct Picture
    {
        ReportPicture picture;
        QSizeF printedPx; // the largest it prints at
        QImage placeholder;
    };
    int pictureFor(const ReportPicture &picture, const QSizeF &printedPx);
    QByteArray imageObject(const Picture &picture, bool interpolate);

    QList<Picture> m_pictures;
    QHash<qint64, int> m_byImage; // cacheKey of the picture to its index
    PictureFiles m_files;
};

} // namespace zedirezov::report
