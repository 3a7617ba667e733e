#pragma once

#include "jetwriter.h"
#include "writerformat.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>

#include <map>
#include <optional>
#include <vector>

namespace zedirezov::jetwriter {

/// Where finished pages go: a file (streaming) or memory.
class PageStore
{
public:
    explicit PageStore(const QString &streamPath);
    int allocate() { return m_nextPage++; }
    int pageCount() const { return m_nextPage; }
    void put(int page, const QByteArray &bytes);
    /// Writes the pages kept in memory to `path`, or closes the stream.
    void complete(const QString &path);
    bool streaming() const { return m_file.isOpen(); }

private:
    QFile m_file;
    std::map<int, QByteArray> m_pages;
    int m_nextPage = 0;
};

/// A data page being filled from its end towards its header.
class RowPage
{
public:
    explicit RowPage(QByteArray owner) : m_owner(std::move(owner)) {}
    int freeSpace() const { return format::PageSize - format::DataPageHeader - m_used; }
    bool fits(int length) const;
    int add(QByteArray row);
    QByteArray &row(int k) { return m_rows[k]; }
    QByteArray bytes() const;

private:
    QByteArray m_owner;
    QList<QByteArray> m_rows;
    int m_used = 0; ///< row bytes plus their offset-table entries
};

/// The long-value pages of one memo or OLE column.
class LvalStore
{
public:
    explicit LvalStore(PageStore &store) : m_store(&store) {}
    /// Stores the data in one LVAL row or a chain; returns the 12-byte column value.
    QByteArray store(const QByteArray &data);
    void finish();
    const QList<int> &pages() const { return m_pageNumbers; }

private:
    struct Slot
    {
        int page;
        int row;
    };
    Slot slot(int length);
    void flushClosed();

    PageStore *m_store;
    QList<int> m_pageNumbers;
    std::map<int, RowPage> m_open;
    int m_current = -1;
};

struct ColumnLayout
{
    Column column;
    int number = 0;
    bool fixed = false;
    int varIndex = 0;  ///< variable columns: index in the offset table
    int varBefore = 0; ///< fixed columns: variable columns defined before it
    int fixedOffset = 0;
};

struct Table::Private
{
    Private(PageStore &store, QString name, const QList<Column> &columns, bool system);

    QByteArray encodeRow(const QVariantList &values);
    void encodeFixed(const ColumnLayout &c, const QVariant &v, char *fixed, QByteArray &mask) const;
    /// Encodes text and binary values; memo and OLE values go to `longValues`.
    qsizetype encodeShortValues(const QVariantList &values, std::vector<std::optional<QByteArray>> &encoded,
                                QList<QPair<int, QByteArray>> &longValues) const;
    void addEncodedRow(const QByteArray &row);
    void finish();
    /// The definition stream split over pages, with the map pointers filled in.
    QList<QByteArray> definitionPages(quint32 ownMap, quint32 freeMap,
                                      const QHash<int, QPair<quint32, quint32>> &lvMaps) const;

    PageStore *store;
    QString name;
    QList<Column> columns;
    QList<ColumnLayout> layout;
    QList<int> varColumns;  ///< column numbers in variable-index order
    QList<int> longColumns; ///< memo and OLE column numbers
    bool system = false;
    bool closed = false; ///< the database was written: no more rows
    int tdefPage = 0;
    int fixedLength = 0;
    int maskLength = 0;
    int inlineLimit = format::DefaultInlineMemoLimit;
    qint64 rowCount = 0;
    QList<int> dataPages;
    std::unique_ptr<RowPage> current;
    int currentPage = -1;
    std::map<int, LvalStore> lval;
};

// Value encodings (encoding.cpp)
QByteArray encodeText(const QString &text, bool allowCompression);
qint64 currencyValue(const QVariant &value, const QString &where);
double dateValue(const QVariant &value, const QString &where);
QByteArray passwordField(const QString &password, double created);
QByteArray obscureHeaderRegion(QByteArray region);

inline quint32 pgRow(int page, int row)
{
    return (quint32(page) << 8) | quint32(row);
}

} // namespace zedirezov::jetwriter
