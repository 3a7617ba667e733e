#pragma once

#include <QByteArray>
#include <QString>

namespace zedirezov::dicom {

/// What the markers of a JPEG stream say, read without decoding it.
struct JpegInfo
{
    bool baseline = false; ///< SOF0 (or SOF1 at 8 bits, Huffman, sequential)
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;
    bool subsampled = false; ///< colour components at less than full resolution
    bool adobeRgb = false;   ///< an Adobe marker says the components are RGB, not YCbCr
    bool hasHuffmanTables = false;
    qsizetype scanStart = -1; ///< offset of the first SOS marker
    QString error;            ///< why the stream is no complete JPEG; empty when it is

    bool ok() const { return error.isEmpty(); }
};

/// Reads the markers of `bytes` up to the first scan: the frame, the tables
/// before it and whether coded data follows.
JpegInfo inspectJpeg(const QByteArray &bytes);

/// The stream with the standard Huffman tables (ITU-T T.81, K.3) inserted
/// before its first scan when it defines none, as Motion-JPEG frames often
/// leave them out; the coded data stays as it is. Unchanged otherwise.
QByteArray withStandardHuffmanTables(const QByteArray &bytes);

} // namespace zedirezov::dicom
