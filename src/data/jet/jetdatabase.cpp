#include "data/jet/jetdatabase.h"

#include "data/jet/jetformat.h"
#include "jetvalue_p.h"

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace zedirezov::jet {

Shared::Shared(const QString &path)
    : file(path), text(file.jetVersion(), file.bytes(file.header(), 0).u16(format::HeaderCodePageOffset))
{}

namespace {

// The password field is masked with the whole days of the creation date
// (truncated, as a 32-bit integer) before the header region is obscured.
QString jet4Password(const Bytes &h)
{
    const double created = h.raw<double>(format::HeaderCreationDateOffset);
    qint32 days = 0;
    if (std::isfinite(created))
        days = qint32(std::clamp(created, double(std::numeric_limits<qint32>::min()),
                                 double(std::numeric_limits<qint32>::max())));
    const quint32 mask = quint32(days);
    std::array<uchar, format::HeaderPasswordLengthJet4> plain;
    for (int i = 0; i < format::HeaderPasswordLengthJet4; ++i)
        plain[i] = h.u8(format::HeaderPasswordOffset + i) ^ quint8(mask >> (8 * (i % 4)));
    int units = 0;
    while (units < format::HeaderPasswordLengthJet4 / 2 && (plain[2 * units] | plain[2 * units + 1]) != 0)
        ++units;
    return TextDecoder::fromUtf16Le(plain.data(), 2 * units);
}

QString jet3Password(const Bytes &h, const TextDecoder &text)
{
    // The loop reads through a raw pointer, so the whole field is demanded first. A password that
    // fills all 20 bytes has no terminator.
    h.need(format::HeaderPasswordOffset, format::HeaderPasswordLengthJet3);
    const uchar *p = h.data + format::HeaderPasswordOffset;
    int n = 0;
    while (n < format::HeaderPasswordLengthJet3 && p[n] != 0)
        ++n;
    return text.decodeCodePage(p, n);
}

struct CatalogEntry
{
    QString name;
    quint32 page = 0;
};

class JetTable final : public Table
{
public:
    JetTable(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def)
        : m_db(std::move(db)), m_def(std::move(def))
    {
        // The order of m_def->columns is kept, so an index from columnIndex() fits the wanted list
        // of cursor() and row().
        for (const ColumnDef &c : m_def->columns)
            m_columns.append(c.column);
    }
    QString name() const override { return m_def->name; }
    const QList<Column> &columns() const override { return m_columns; }
    int columnIndex(QStringView name) const override
    {
        for (int i = 0; i < m_columns.size(); ++i)
            if (name.compare(m_columns[i].name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    qint64 rowCount() const override { return m_def->rowCount; }
    std::unique_ptr<Cursor> cursor(const QList<int> &wanted) const override
    {
        return namingDamage(m_db->file.path(), [&] { return makeCursor(m_db, m_def, wanted); });
    }
    QVariantList row(quint32 position, const QList<int> &wanted) const override
    {
        return namingDamage(m_db->file.path(), [&] { return readRow(*m_db, *m_def, position, wanted); });
    }

private:
    std::shared_ptr<Shared> m_db;
    std::shared_ptr<const TableDef> m_def;
    QList<Column> m_columns;
};

class JetDatabase final : public Database
{
public:
    explicit JetDatabase(const QString &path) : m_db(std::make_shared<Shared>(path))
    {
        const Bytes h = m_db->file.bytes(m_db->file.header(), 0);
        m_codePage = h.u16(format::HeaderCodePageOffset);
        if (m_db->file.jetVersion() == 3) {
            m_password = jet3Password(h, m_db->text);
        } else {
            m_password = jet4Password(h);
            m_created = fromOleDate(h.raw<double>(format::HeaderCreationDateOffset));
        }
        readCatalog();
    }

    QString path() const override { return m_db->file.path(); }
    int jetVersion() const override { return m_db->file.jetVersion(); }
    QString password() const override { return m_password; }
    int codePage() const override { return m_codePage; }
    QDateTime creationDate() const override { return m_created; }
    QStringList tableNames() const override
    {
        QStringList names;
        for (const CatalogEntry &e : m_tables)
            names.append(e.name);
        return names;
    }
    std::unique_ptr<Table> table(QStringView name) const override
    {
        for (const CatalogEntry &e : m_tables) {
            if (name.compare(e.name, Qt::CaseInsensitive) != 0)
                continue;
            auto def = std::make_shared<const TableDef>(
                namingDamage(m_db->file.path(), [&] { return readTableDef(*m_db, e.page, e.name); }));
            return std::make_unique<JetTable>(m_db, std::move(def));
        }
        return nullptr;
    }

private:
    void readCatalog();

    std::shared_ptr<Shared> m_db;
    QString m_password;
    int m_codePage = 0;
    QDateTime m_created;
    QList<CatalogEntry> m_tables;
};

} // namespace

// MSysObjects lists every object; a user table is a row of type 1 without a
// system flag, and its Id is the page of its definition.
void JetDatabase::readCatalog()
{
    const TableDef def = readTableDef(*m_db, format::CatalogTableDefPage, u"MSysObjects"_s);
    JetTable catalog(m_db, std::make_shared<const TableDef>(def));
    const QList<int> wanted{catalog.columnIndex(u"Id"), catalog.columnIndex(u"Name"), catalog.columnIndex(u"Type"),
                            catalog.columnIndex(u"Flags")};
    if (wanted.contains(-1))
        throwDamaged(format::CatalogTableDefPage);
    // Strict: a table missing from a damaged catalog would be missing without a word.
    const auto rows = namingDamage(
        m_db->file.path(), [&] { return makeCursor(m_db, std::make_shared<const TableDef>(def), wanted, true); });
    while (rows->next()) {
        const quint32 id = quint32(rows->value(0).toInt());
        const quint32 type = quint32(rows->value(2).toInt());
        const quint32 flags = quint32(rows->value(3).toInt());
        if ((type & format::ObjectTypeMask) != quint32(format::ObjectTypeTable)
            || (flags & (format::ObjectFlagSystem | format::ObjectFlagSystem2)) != 0)
            continue;
        m_tables.append({rows->value(1).toString(), id & format::ObjectIdPageMask});
    }
}

// The constructor reads header and catalog, so a returned database already knows its password and
// table names. The password is not checked here: Connection::open() compares it.
std::unique_ptr<Database> Database::open(const QString &path)
{
    // Every damage found while opening names the file, as the entry points do later.
    return namingDamage(path, [&]() -> std::unique_ptr<Database> { return std::make_unique<JetDatabase>(path); });
}

} // namespace zedirezov::jet
