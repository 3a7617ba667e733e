#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>

class QIODevice;

namespace zedirezov::report {

/// The objects of a PDF with a classic cross-reference table, as QPdfWriter writes
/// it, so that some of them can be replaced and the file written anew with a new table.
/// The objects not replaced are copied as they are, once, when the file is written.
class PdfObjects
{
public:
    /// Reads `pdf` (kept, shared); false when it has no table this reads.
    bool read(const QByteArray &pdf);

    /// The numbers of the objects, in the order they were written.
    QList<int> numbers() const { return m_order; }
    /// The object's body between "N 0 obj" and "endobj", empty for none; valid while this lives.
    QByteArrayView body(int number) const;
    /// Replaces an object's body; a number not in the file is added at the end.
    void replace(int number, const QByteArray &body);
    /// The number of the /Info dictionary in the trailer, 0 for none.
    int infoNumber() const { return m_info; }

    /// Writes the file again, the objects at their new offsets, without copying them first;
    /// false when the device took less than all.
    bool writeTo(QIODevice *device) const;

private:
    QByteArray m_pdf;
    QByteArrayView m_header; // "%PDF-1.4" and the binary comment
    QHash<int, QByteArrayView> m_bodies;
    QHash<int, QByteArray> m_replaced;
    QList<int> m_order;
    int m_size = 1; // one more than the highest number
    int m_root = 0;
    int m_info = 0;
};

/// A PDF text string: UTF-16 with its byte-order mark, written in hex.
QByteArray pdfTextString(const QString &text);

/// The dictionary at the start of an object's body (up to its stream, if it has one).
QByteArrayView pdfDictionary(QByteArrayView body);
/// The value of /Key in a dictionary's text (a number, a name or a reference), empty for none.
QByteArrayView pdfDictionaryValue(QByteArrayView dictionary, QByteArrayView key);
/// The pixels (0xRRGGBB, row by row) of an image object of `width` x `height`, as QPdfWriter
/// writes a small opaque image (RGB bytes, raw or deflated); empty where the body is no such
/// image. A placeholder's image has a short dictionary, so longer ones are passed over.
QList<QRgb> pdfImagePixels(QByteArrayView body, int width, int height);

} // namespace zedirezov::report
