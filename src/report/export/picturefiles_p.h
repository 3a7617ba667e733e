#pragma once

#include "report/template/reportpicture.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QSizeF>

namespace zedirezov::report {

/// A report picture as a file holds it: JPEG when opaque, PNG when it has transparent parts.
struct EncodedPicture
{
    QByteArray bytes;
    bool png = false;
    QSize size;     // in pixels
    int number = 0; // 1, 2, ... in the order the pictures were first encoded
};

/// Encodes the report's pictures for the formats that embed or link files, each once
/// however often it is printed, and never finer than 300 dpi of the size it prints at.
class PictureFiles
{
public:
    explicit PictureFiles(int jpegQuality) : m_quality(jpegQuality) {}

    /// The picture printed at `printedPx` (96-dpi pixels).
    EncodedPicture encoded(const QImage &image, const QSizeF &printedPx);
    EncodedPicture encoded(const ReportPicture &picture, const QSizeF &printedPx)
    {
        return encoded(finestImage(picture, printedPx), printedPx);
    }

    /// The most pixels a picture printed at `printedPx` needs: 300 dpi of that size.
    static QSize finestSize(const QSize &image, const QSizeF &printedPx);
    /// The picture decoded at no more pixels than that (a JPEG decodes at that size).
    static QImage finestImage(const ReportPicture &picture, const QSizeF &printedPx)
    {
        return picture.imageAtLeast(finestSize(picture.size(), printedPx));
    }

private:
    int m_quality;
    QHash<QString, EncodedPicture> m_done; // by image and size
};

} // namespace zedirezov::report
