#pragma once

// The encapsulated Pixel Data of a written object read by hand, item headers
// only (the file is sought through): where each fragment is, what the Basic
// and the Extended Offset Tables say, so that a test checks them against the
// file's own bytes, of any size.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace zedirezov::testing {

struct FragmentLayout
{
    qint64 firstItem = -1;       ///< where the first fragment's item tag is, past the Basic Offset Table
    QList<quint32> basicOffsets; ///< the Basic Offset Table's values
    QList<qint64> items;         ///< each fragment's item tag, from the start of the file
    QList<quint32> lengths;      ///< each fragment's item length
    bool delimited = false;      ///< the sequence ends with its delimiter
    QByteArray head;             ///< the file up to the first fragment

    /// Offsets as the tables count them: from the first fragment's item tag.
    QList<quint64> relativeOffsets() const
    {
        QList<quint64> offsets;
        for (qint64 item : items)
            offsets.append(quint64(item - firstItem));
        return offsets;
    }
};

inline FragmentLayout fragmentLayout(const QString &path)
{
    FragmentLayout layout;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return layout;
    const QByteArray start = file.read(4 * 1024 * 1024);
    const qsizetype pixelData = start.indexOf(QByteArray("\xE0\x7F\x10\x00OB\0\0\xFF\xFF\xFF\xFF", 12));
    if (pixelData < 0 || start.mid(pixelData + 12, 4) != QByteArray("\xFE\xFF\x00\xE0", 4))
        return layout;
    const quint32 botLength = qFromLittleEndian<quint32>(start.constData() + pixelData + 16);
    for (quint32 i = 0; i + 4 <= botLength; i += 4)
        layout.basicOffsets.append(qFromLittleEndian<quint32>(start.constData() + pixelData + 20 + i));
    layout.firstItem = pixelData + 20 + botLength;
    layout.head = start.left(layout.firstItem);
    for (qint64 pos = layout.firstItem; file.seek(pos);) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        const quint32 length = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith(QByteArray("\xFE\xFF\xDD\xE0", 4))) {
            layout.delimited = length == 0;
            break;
        }
        if (!header.startsWith(QByteArray("\xFE\xFF\x00\xE0", 4)))
            break;
        layout.items.append(pos);
        layout.lengths.append(length);
        pos += 8 + qint64(length);
    }
    return layout;
}

/// The fragment's bytes at `item`, as the file holds them.
inline QByteArray fragmentAt(const QString &path, qint64 item, quint32 length)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(item + 8) ? file.read(length) : QByteArray();
}

} // namespace zedirezov::testing
