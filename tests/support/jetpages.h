#pragma once

// The data pages of a Jet file as the reader finds them, and the one-byte
// damage of a page's type, for the tests of damaged databases.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTest>

namespace zedirezov::testing::damagedset {

/// A data page of the file as the reader finds it: its number, its owner (the
/// page of its table's definition) and its row count.
struct DataPage
{
    qsizetype page = 0;
    quint32 owner = 0;
    int rows = 0;
};

/// The data pages of the file's user tables, in file order: data pages owned
/// by a definition page other than the catalog's (page 2).
inline QList<DataPage> tableDataPages(const QByteArray &db)
{
    auto u32 = [&](qsizetype at) {
        return quint32(uchar(db[at])) | quint32(uchar(db[at + 1])) << 8 | quint32(uchar(db[at + 2])) << 16
            | quint32(uchar(db[at + 3])) << 24;
    };
    QList<DataPage> pages;
    for (qsizetype p = 3; (p + 1) * 4096 <= db.size(); ++p) {
        const quint32 owner = u32(p * 4096 + 4);
        if (db[p * 4096] != 0x01 || owner <= 2 || qsizetype(owner + 1) * 4096 > db.size()
            || db[qsizetype(owner) * 4096] != 0x02)
            continue;
        pages.append({p, owner, int(uchar(db[p * 4096 + 12]) | uchar(db[p * 4096 + 13]) << 8)});
    }
    return pages;
}

/// The type byte of `page` set to 0, as `printf '\x00' | dd of=dir.fy bs=1
/// seek=$((page*4096)) conv=notrunc` does.
inline void zeroPageType(const QString &path, qsizetype page)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(page * 4096));
    QVERIFY(file.write(QByteArray(1, '\0')) == 1);
}

} // namespace zedirezov::testing::damagedset
