#pragma once

#include <QList>
#include <QString>

#include <functional>

class QByteArray;
class QIODevice;

namespace zedirezov::report {

class PreparedReport;

/// What a PDF is written with besides its pages.
struct PdfSettings
{
    QString title;
    QList<int> pages; ///< 0-based page indexes in order; empty = all
    /// Called after each page with (done, total); returning false stops the writing.
    std::function<bool(int, int)> progress;
    /// Pictures written as their pixels (compressed without loss) instead of encoded as JPEG.
    bool losslessImages = false;
};

/// Paints the pages as a PDF onto `device` through the page renderer: vector text with the
/// fonts embedded as subsets, pictures as images, each page at its paper size, "zedirezov"
/// as its creator. False when the painting could not start or progress() stopped it.
bool paintPdf(const PreparedReport &report, QIODevice &device, const PdfSettings &settings);

/// Mends the text a reader copies from a PDF that QPdfWriter wrote: where a Chinese face draws
/// a radical and an ideograph with one glyph (⼀ and 一), Qt names the glyph by the radical,
/// the lower code, and search and copy fail; the ideograph is put in its place, the file's
/// length and offsets kept.
void mendUnicodeMaps(QByteArray &pdf);

} // namespace zedirezov::report
