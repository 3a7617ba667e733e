/*
 * Assembles a Jet 4 database file from tables that share one page store. Pages 0 to 2 are reserved
 * at construction for the header, the global page map and the catalog's definition; addTable then
 * adds tables to the same store. Either write or finish leads to complete, which closes the
 * tables, fills the catalog, and writes usage maps, table definitions, the global map and the
 * header in that order. Each of these steps uses page numbers or counts settled by the steps
 * before it.
 */
#include "jetwriter_p.h"

#include "common/failure.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace zedirezov::jetwriter {

namespace {

// writeCatalog fills these columns by position, so the order here must match its indexes: Flags,
// for example, is v[7]. A false as fourth value turns text compression off for that column.
QList<Column> catalogColumns()
{
    using T = ColumnType;
    return {{u"Id"_s, T::LongInteger},
            {u"ParentId"_s, T::LongInteger},
            {u"Name"_s, T::Text, 255, false},
            {u"Type"_s, T::Integer},
            {u"DateCreate"_s, T::DateTime},
            {u"DateUpdate"_s, T::DateTime},
            {u"Owner"_s, T::Binary, 255},
            {u"Flags"_s, T::LongInteger},
            {u"Database"_s, T::Memo, 0, false},
            {u"Connect"_s, T::Memo, 0, false},
            {u"ForeignName"_s, T::Text, 255, false},
            {u"RmtInfoShort"_s, T::Binary, 255},
            {u"RmtInfoLong"_s, T::OleObject},
            {u"Lv"_s, T::OleObject},
            {u"LvProp"_s, T::OleObject},
            {u"LvModule"_s, T::OleObject},
            {u"LvExtra"_s, T::OleObject}};
}

} // namespace

// The store is declared before the catalog and the tables, so it is constructed first and
// destroyed last.
struct Database::Private
{
    explicit Private(const QString &streamPath) : store(streamPath)
    {
        // The order of these allocations fixes the page numbers; another allocation before the
        // catalog would move its definition away from page 2.
        store.allocate(); // page 0: the header, written last
        store.allocate(); // page 1: the global page map
        catalog = std::make_unique<Table::Private>(store, u"MSysObjects"_s, catalogColumns(), true);
        Q_ASSERT(catalog->tdefPage == 2); // readers go to page 2 directly
    }

    QByteArray mapRow(QList<int> pages, bool forceInline);
    void writeCatalog();
    void complete(const QString &path);
    QList<quint32> writeUsageMaps(const QList<Table::Private *> &all); ///< pg_rows of the map rows
    void writeDefinitions(const QList<Table::Private *> &all, const QList<quint32> &maps);
    QByteArray globalMap() const;
    QByteArray header() const;

    PageStore store;
    std::unique_ptr<Table::Private> catalog;
    std::vector<std::unique_ptr<Table>> tables;
    QString password;
    QDateTime created{QDate(2024, 3, 1), QTime(9, 30)};
    int codePage = format::DefaultCodePage;
    int inlineLimit = format::DefaultInlineMemoLimit;
    MapType mapType = MapType::Automatic;
    bool completed = false;
};

// Encodes a set of pages as one usage-map row. An inline row holds a start page in bytes 1 to 4
// and a bitmap from byte 5; a reference row has 1 in byte 0 and then page numbers of separate
// bitmap pages. Building a reference row allocates pages in the store.
QByteArray Database::Private::mapRow(QList<int> pages, bool forceInline)
{
    // The span check and the start page take the first and last entries as minimum and maximum, so
    // the list must be sorted.
    std::sort(pages.begin(), pages.end());
    QByteArray row(format::MapRowLength, '\0');
    const bool fitsInline = pages.isEmpty() || pages.last() - pages.first() < format::InlineMapBytes * 8;
    // forceInline wins over the map type. Automatic turns to a reference map only when the span is
    // too wide, while a forced or chosen inline map that does not fit throws.
    const bool inlineMap = forceInline || mapType == MapType::Inline || (mapType == MapType::Automatic && fitsInline);
    if (inlineMap) {
        if (!fitsInline)
            throw Failure(u"The pages of a table do not fit an inline usage map"_s);
        const int start = pages.isEmpty() ? 0 : pages.first();
        qToLittleEndian<quint32>(quint32(start), row.data() + 1);
        // Bits count from the start page: for pages 10, 12 and 19 the start is 10, bits 0 and 2
        // make byte 5 equal 0x05, and bit 9 makes byte 6 equal 0x02.
        for (int p : pages)
            row[5 + ((p - start) >> 3)] = char(row[5 + ((p - start) >> 3)] | (1 << ((p - start) & 7)));
        return row;
    }
    // A reference map points to bitmap pages of 32,736 pages each.
    row[0] = 1;
    std::map<int, QByteArray> bitmaps;
    for (int p : pages) {
        const int group = p / format::PagesPerBitmapPage;
        if (group >= format::MaxReferenceMapPages)
            throw Failure(u"The file is too large for a reference usage map"_s);
        QByteArray &bits = bitmaps[group];
        // The map creates an empty array on first use of a group; only then is the page set up.
        if (bits.isEmpty()) {
            bits = QByteArray(format::PageSize, '\0');
            bits[0] = char(format::PageUsageBitmap);
            bits[1] = 0x01;
        }
        // Page 40000 falls in group 1 as bit 40000 - 32736 = 7264, which is bit 0 of byte 4 + 908
        // = 912.
        const int bit = p - group * format::PagesPerBitmapPage;
        bits[4 + (bit >> 3)] = char(bits[4 + (bit >> 3)] | (1 << (bit & 7)));
    }
    for (const auto &[group, bits] : bitmaps) {
        const int page = store.allocate();
        store.put(page, bits);
        // The slot is chosen by group, not by running count, so a group without pages keeps a zero
        // pointer.
        qToLittleEndian<quint32>(quint32(page), row.data() + 1 + 4 * group);
    }
    return row;
}

void Database::Private::writeCatalog()
{
    struct Entry
    {
        qint32 id;
        qint32 parent;
        QString name;
        int type;
        qint32 flags;
    };
    QList<Entry> entries{{format::IdTables, format::IdRoot, u"Tables"_s, 3, format::SystemFlag},
                         {format::IdDatabases, format::IdRoot, u"Databases"_s, 3, format::SystemFlag},
                         {format::IdRelationships, format::IdRoot, u"Relationships"_s, 3, format::SystemFlag},
                         {format::IdMSysDb, format::IdDatabases, u"MSysDb"_s, 2, format::SystemFlag},
                         {2, format::IdTables, u"MSysObjects"_s, 1, format::SystemFlag}};
    // A user table's Id is the number of its definition page, which links the name to the
    // definition. MSysObjects follows the same rule with Id 2.
    for (const auto &t : tables)
        entries.append({t->d->tdefPage, format::IdTables, t->name(), 1, 0});
    for (const Entry &e : std::as_const(entries)) {
        // One slot per catalog column; those not set below, such as Owner at index 6, stay invalid
        // variants.
        QVariantList v(17);
        v[0] = e.id;
        v[1] = e.parent;
        v[2] = e.name;
        v[3] = e.type;
        v[4] = created;
        v[5] = created;
        v[7] = e.flags;
        catalog->addEncodedRow(catalog->encodeRow(v));
    }
    catalog->finish();
}

void Database::Private::complete(const QString &path)
{
    if (completed)
        throw Failure(u"The database was already written"_s);
    // Set before any work, so a run that fails halfway cannot be repeated on half-finished tables.
    completed = true;
    for (const auto &t : tables)
        t->d->finish();
    writeCatalog();
    QList<Table::Private *> all{catalog.get()};
    for (const auto &t : tables)
        all.append(t->d.get());
    // The maps are written first, as the argument of the call, because the definitions store where
    // each map row lies.
    writeDefinitions(all, writeUsageMaps(all));
    // Must follow the last allocation, since the global map is derived from the final page count.
    store.put(1, globalMap());
    store.put(0, header());
    store.complete(path);
}

// Returns one location per row in a fixed order that writeDefinitions relies on: owned and free
// map of a table, then the same pair for each long column. A table with two long columns takes 2 +
// 2 * 2 = 6 rows.
QList<quint32> Database::Private::writeUsageMaps(const QList<Table::Private *> &all)
{
    // Each table's owned map and an empty free-space map, the same pair per long-value column.
    QList<QByteArray> rows;
    for (Table::Private *t : all) {
        rows.append(mapRow(t->dataPages, false));
        rows.append(mapRow({}, true));
        for (int k : t->longColumns) {
            rows.append(mapRow(t->lval.at(k).pages(), false));
            rows.append(mapRow({}, true));
        }
    }
    // Each row needs two more bytes for its entry in the page's offset table.
    const int perPage = (format::PageSize - format::DataPageHeader) / (format::MapRowLength + 2);
    QList<quint32> where;
    for (qsizetype k = 0; k < rows.size(); k += perPage) {
        const int page = store.allocate();
        RowPage mapPage(QByteArray(4, '\0')); // usage-map pages belong to no table
        for (qsizetype j = k; j < qMin(rows.size(), k + perPage); ++j)
            where.append(pgRow(page, mapPage.add(rows[j])));
        store.put(page, mapPage.bytes());
    }
    return where;
}

void Database::Private::writeDefinitions(const QList<Table::Private *> &all, const QList<quint32> &maps)
{
    // Runs through all tables without a reset, consuming the locations in the order in which
    // writeUsageMaps made them.
    int next = 0;
    for (Table::Private *t : all) {
        const quint32 own = maps[next++];
        const quint32 free = maps[next++];
        QHash<int, QPair<quint32, quint32>> lvMaps;
        for (int k : t->longColumns) {
            lvMaps.insert(k, {maps[next], maps[next + 1]});
            next += 2;
        }
        QList<QByteArray> pages = t->definitionPages(own, free, lvMaps);
        // The first page keeps the number reserved for the table, because the catalog rows already
        // name it. Further pages are allocated only now.
        QList<int> numbers{t->tdefPage};
        for (qsizetype k = 1; k < pages.size(); ++k)
            numbers.append(store.allocate());
        // Chains the pages: with numbers 5, 40 and 41, page 5 points to 40 and 40 to 41. The last
        // page is left as definitionPages built it.
        for (qsizetype k = 0; k + 1 < pages.size(); ++k)
            qToLittleEndian<quint32>(quint32(numbers[k + 1]), pages[k].data() + format::TableDefNextPageOffset);
        for (qsizetype k = 0; k < pages.size(); ++k)
            store.put(numbers[k], pages[k]);
    }
}

QByteArray Database::Private::globalMap() const
{
    // Row 0 marks the pages not in use (from the page count up to 511), as Access does.
    QByteArray used(format::MapRowLength, '\0');
    // A set bit means free here. With 20 pages in use the first set bit is 20, so byte 7 becomes
    // 0xF0. Once the page count reaches the limit, no bit is set.
    for (int p = store.pageCount(); p < format::InlineMapBytes * 8; ++p)
        used[5 + (p >> 3)] = char(used[5 + (p >> 3)] | (1 << (p & 7)));
    QByteArray owner(4, '\0');
    owner[0] = 1;
    RowPage page(owner);
    page.add(used);
    page.add(QByteArray(format::MapRowLength, '\0'));
    return page.bytes();
}

QByteArray Database::Private::header() const
{
    QByteArray h(format::PageSize, '\0');
    char *p = h.data();
    memcpy(p, format::HeaderMagic.data(), format::HeaderMagic.size());
    memcpy(p + format::HeaderEngineOffset, format::HeaderEngineName, format::HeaderEngineNameLength);
    p[format::HeaderVersionOffset] = char(format::VersionJet4);
    // The constant block goes in before the single fields, which would otherwise be overwritten
    // wherever they overlap it.
    memcpy(p + format::HeaderObscuredOffset, format::HeaderConstantBlock.data(), format::HeaderConstantBlock.size());
    qToLittleEndian<quint16>(quint16(codePage), p + format::HeaderCodePageOffset);
    qToLittleEndian<quint32>(0, p + format::HeaderEncodingKeyOffset); // pages are not encoded
    const double when = oleDate(created);
    qToLittleEndian<double>(when, p + format::HeaderCreationDateOffset);
    // The mask comes from the same date value that the header stores, so a reader can undo it. The
    // default date gives day 45352, and so the mask bytes 28 B1 00 00.
    const QByteArray field = passwordField(password, when);
    memcpy(p + format::HeaderPasswordOffset, field.constData(), field.size());
    qToLittleEndian<quint32>(format::DefaultEngineBuild, p + format::HeaderEngineBuildOffset);
    qToLittleEndian<quint16>(format::DefaultSortOrder, p + format::HeaderSortOrderOffset);
    memcpy(p + format::HeaderTrailerOffset, format::HeaderTrailer.data(), format::HeaderTrailer.size());
    // Comes after all fields are in place: a later write inside this region would stay plain and
    // be garbled when a reader applies the XOR.
    const QByteArray region = obscureHeaderRegion(
        h.mid(format::HeaderObscuredOffset, format::HeaderObscuredLengthJet4));
    memcpy(p + format::HeaderObscuredOffset, region.constData(), region.size());
    return h;
}

Database::Database() : d(std::make_unique<Private>(QString())) {}
Database::Database(const QString &streamPath) : d(std::make_unique<Private>(streamPath)) {}
Database::~Database() = default;

void Database::setPassword(const QString &password)
{
    // As the check comes first, a refused password leaves the earlier one in place.
    passwordField(password, 0); // refuses a password that is too long now, not at the end
    d->password = password;
}

void Database::setCreationDate(const QDateTime &created)
{
    // Read only on completion, where it serves the catalog's two date columns, the header and the
    // password mask.
    d->created = created;
}
void Database::setCodePage(int codePage)
{
    d->codePage = codePage;
}
void Database::setMapType(MapType type)
{
    d->mapType = type;
}

void Database::setInlineMemoLimit(int bytes)
{
    d->inlineLimit = bytes;
    // addTable copies the limit into a new table, so tables that already exist must be updated
    // here. The catalog is not in this list and keeps its own limit.
    for (const auto &t : d->tables)
        t->d->inlineLimit = bytes;
}

Table &Database::addTable(const QString &name, const QList<Column> &columns)
{
    auto p = std::make_unique<Table::Private>(d->store, name, columns, false);
    p->inlineLimit = d->inlineLimit;
    // The vector holds pointers, so the returned reference stays valid when later tables make it
    // grow. The database owns the table.
    d->tables.push_back(std::unique_ptr<Table>(new Table(std::move(p))));
    return *d->tables.back();
}

void Database::write(const QString &path)
{
    // The check precedes complete, so a wrong call does not mark the database as written and
    // finish can still be called.
    if (d->store.streaming())
        throw Failure(u"This database streams into its file: call finish()"_s);
    d->complete(path);
}

void Database::finish()
{
    if (!d->store.streaming())
        throw Failure(u"This database is kept in memory: call write(path)"_s);
    d->complete(QString());
}

} // namespace zedirezov::jetwriter
