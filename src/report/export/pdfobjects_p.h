#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace zedirezov::report {

/// The objects of a PDF with a classic cross-reference table, as QPdfWriter writes
/// it, so that some of them can be replaced and the file written anew with a new table.
class PdfObjects
{
public:
    /// Reads `pdf`; false when it has no table this reads (nothing is then replaced).
    bool read(const QByteArray &pdf);

    /// The numbers of the objects, in the order they were written.
    QList<int> numbers() const { return m_order; }
    /// The object's body between "N 0 obj" and "endobj", empty for none.
    QByteArray body(int number) const;
    /// Replaces an object's body; a number not in the file is added at the end.
    void replace(int number, const QByteArray &body);
    /// A new object's number.
    int add(const QByteArray &body);
    /// The number of the /Info dictionary in the trailer, 0 for none.
    int infoNumber() const { return m_info; }

    /// The file again, the objects at their new offsets.
    QByteArray write() const;

private:
    QByteArray m_header;          // "%PDF-1.4" and the binary comment
    QMap<int, QByteArray> m_bodies;
    QList<int> m_order;
    int m_root = 0;
    int m_info = 0;
};

/// A PDF text string: UTF-16 with its byte-order mark, written in hex.
QByteArray pdfTextString(const QString &text);

/// The value of /Key in a dictionary's text (a number, a name or a reference), empty for none.
QByteArray pdfDictionaryValue(const QByteArray &dictionary, const QByteArray &key);

} // namespace zedirezov::report
