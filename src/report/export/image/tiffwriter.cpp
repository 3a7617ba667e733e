/*
 * Writes the report's pages as the directories of one multi-page TIFF. libtiff does no file access
 * of its own here: it works through callbacks on the QIODevice that job.files opened, which keeps
 * ownership of it. writeTiffFile renders a page, writePage sets its tags, hands over its rows and
 * ends its directory, and then the next page follows. libtiff's error text is collected in a
 * string that serves when the device has no reason of its own.
 */
#include "report/export/exportjob_p.h"

#include "report/render/preparedreport.h"

#include <QIODevice>
#include <QImage>

#include <tiffio.h>

#include <algorithm>
#include <memory>

namespace zedirezov::report {

namespace {

// libtiff writes through these onto the export's temporary file.
QIODevice *deviceOf(thandle_t handle)
{
    // The handle is the QIODevice pointer given to TIFFClientOpenExt, so it must be cast back to
    // exactly that type.
    return static_cast<QIODevice *>(handle);
}

// Needed although the file is opened for writing: libtiff reads directories back to link the next
// one to them.
tmsize_t readDevice(thandle_t h, void *data, tmsize_t size)
{
    return deviceOf(h)->read(static_cast<char *>(data), size);
}

tmsize_t writeDevice(thandle_t h, void *data, tmsize_t size)
{
    return deviceOf(h)->write(static_cast<const char *>(data), size);
}

toff_t seekDevice(thandle_t h, toff_t offset, int whence)
{
    // toff_t is unsigned, so a step backwards arrives as a huge number; the cast to qint64 makes
    // it negative again. With SEEK_END, a size of 100 and an offset of -8, the position becomes
    // 92.
    QIODevice *device = deviceOf(h);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += device->pos();
    else if (whence == SEEK_END)
        to += device->size();
    return device->seek(to) ? toff_t(to) : toff_t(-1);
}

int closeDevice(thandle_t)
{
    return 0; // the export's file set closes it
}

toff_t sizeOfDevice(thandle_t h)
{
    return toff_t(deviceOf(h)->size());
}

int mapNothing(thandle_t, void **, toff_t *)
{
    // Zero says that the file cannot be mapped, so libtiff keeps to the read callback.
    return 0;
}

void unmapNothing(thandle_t, void *, toff_t) {}

// libtiff's complaints go into the export's error, not onto standard error.
int keepMessage(TIFF *, void *userData, const char *, const char *format, va_list arguments)
{
    if (userData)
        *static_cast<QString *>(userData) = QString::vasprintf(format, arguments);
    // Nonzero marks the message as handled, which keeps libtiff from passing it to its global
    // handler. Warnings come with null user data and are dropped; of several errors the last one
    // stays.
    return 1;
}

TIFF *openOnDevice(QIODevice *file, QString *message)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepMessage, message);
    TIFFOpenOptionsSetWarningHandlerExtR(options, keepMessage, nullptr);
    TIFF *tiff = TIFFClientOpenExt("export", "w", file, readDevice, writeDevice, seekDevice, closeDevice, sizeOfDevice,
                                   mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

struct TiffCloser
{
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

// Expects an RGB888 image, three bytes a pixel, and must run before the page's first row is
// written. A width of 1600 pixels makes rows of 4800 bytes, so a strip holds 262144 / 4800 = 54
// rows; a row longer than a strip still gets one.
void writeTags(TIFF *tiff, const QImage &image, const ExportJob &job, int index)
{
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(job.pages.size()));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (job.options.compress) {
        // Differences along a line make white paper and smooth pictures compress well.
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The predictor tag belongs to the LZW codec, so it can be set only after the compression.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    } else {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    }
    // Strips of about 256 KB: few of them, each small enough to compress in the cache.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max(1, 256 * 1024 / (image.width() * 3))));
    // The same resolution as the page is rendered at, so that the paper size comes out right: 1600
    // pixels at 200 dpi are 8 inches.
    const float dpi = float(job.dpi(200));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "zedirezov");
    if (!job.options.title.isEmpty())
        TIFFSetField(tiff, TIFFTAG_DOCUMENTNAME, job.options.title.toUtf8().constData());
    if (!job.options.author.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ARTIST, job.options.author.toUtf8().constData());
}

bool writePage(TIFF *tiff, const QImage &page, const ExportJob &job, int index)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    writeTags(tiff, rgb, job, index);
    for (int y = 0; y < rgb.height(); ++y) {
        // Row by row, because QImage pads each row to a multiple of four bytes, which the TIFF
        // must not contain. The predictor may change a row in place, so the image is not to be
        // used again afterwards.
        if (TIFFWriteScanline(tiff, const_cast<uchar *>(rgb.constScanLine(y)), uint32_t(y), 0) < 0)
            return false;
    }
    // Ends this page and starts an empty directory, which is why the tags are set anew for each
    // page.
    return TIFFWriteDirectory(tiff) != 0;
}

} // namespace

WriteOutcome writeTiffFile(ExportJob &job, QString *error)
{
    QIODevice *file = job.files.open(job.target, error);
    if (!file)
        return WriteOutcome::Failed;
    QString message;
    // Declared after the message, so it is closed first: libtiff may still report into the string
    // while closing.
    std::unique_ptr<TIFF, TiffCloser> tiff(openOnDevice(file, &message));
    if (!tiff) {
        *error = OutputFiles::writeError(job.target, message.isEmpty() ? QStringLiteral("TIFF 不能开始") : message);
        return WriteOutcome::Failed;
    }
    for (int i = 0; i < job.pages.size(); ++i) {
        const QImage page = job.report.renderPage(job.pages[i], job.dpi(200));
        if (page.isNull()) {
            *error = OutputFiles::writeError(job.target, QStringLiteral("分辨率太高"));
            return WriteOutcome::Failed;
        }
        if (!writePage(tiff.get(), page, job, i)) {
            *error = OutputFiles::writeError(job.target, OutputFiles::reason(file, message));
            return WriteOutcome::Failed;
        }
        if (!job.pageDone(i + 1))
            return WriteOutcome::Cancelled;
    }
    return WriteOutcome::Written;
}

} // namespace zedirezov::report
