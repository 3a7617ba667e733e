// The compact stores of an open query's values, the ids of all rows
// (ColumnStore) or a block of rows (RowBlock): every value comes back as it
// went in, with its type and NULL, across the widths of the text codes.

#include "data/jet/jetdatabase.h"
#include "data/query/columnstore.h"
#include "data/query/rowblock.h"

#include <QDateTime>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using data::ColumnStore;
using data::RowBlock;

namespace {

void compareValue(const QVariant &got, const QVariant &expected, const QString &where)
{
    QVERIFY2(got.isValid() == expected.isValid(), qPrintable(where));
    QVERIFY2(got.typeId() == expected.typeId(), qPrintable(where));
    if (expected.typeId() == qMetaTypeId<jet::Currency>())
        QVERIFY2(got.value<jet::Currency>() == expected.value<jet::Currency>(), qPrintable(where));
    else
        QVERIFY2(got == expected, qPrintable(where));
}

QVariantList someTexts(int count, int distinct, int length = 1)
{
    // Every one of the distinct texts, NULLs between them.
    QVariantList values;
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0)
            values.append(QVariant());
        values.append(QString(u"病%1|"_s.arg(i % distinct)).repeated(length));
    }
    return values;
}

} // namespace

class TestColumnStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixed_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("integers") << QVariantList{0, QVariant(), -2147483647 - 1, 2147483647};
        QTest::newRow("doubles") << QVariantList{20240001.0, -1.25, QVariant(), 1e300};
        QTest::newRow("singles") << QVariantList{1.5f, QVariant(), -0.1f};
        QTest::newRow("booleans") << QVariantList{true, false, true};
        QTest::newRow("currency") << QVariantList{
            QVariant::fromValue(jet::Currency{-12345}), QVariant(),
            QVariant::fromValue(jet::Currency{std::numeric_limits<qint64>::min()})};
        QTest::newRow("date-times") << QVariantList{QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), QVariant(),
                                                    QDateTime(QDate(2024, 3, 14), QTime(9, 41, 7, 250), Qt::UTC),
                                                    QDateTime()};
        QTest::newRow("all NULL") << QVariantList{QVariant(), QVariant()};
    }

    void fixed()
    {
        QFETCH(QVariantList, values);
        ColumnStore store;
        for (const QVariant &value : values)
            QVERIFY(store.append(value));
        store.finish();
        QCOMPARE(store.size(), values.size());
        for (qsizetype row = 0; row < values.size(); ++row) {
            QCOMPARE(store.at(row).isValid(), values[row].isValid());
            QCOMPARE(store.at(row).typeId(), values[row].typeId());
            if (values[row].typeId() == qMetaTypeId<jet::Currency>())
                QCOMPARE(store.at(row).value<jet::Currency>(), values[row].value<jet::Currency>());
            else
                QCOMPARE(store.at(row), values[row]);
        }
    }

    void otherValuesRefused_data()
    {
        QTest::addColumn<QVariantList>("kept");
        QTest::addColumn<QVariant>("refused");
        QTest::newRow("a double after integers") << QVariantList{1, QVariant(), 2} << QVariant(2.5);
        QTest::newRow("an integer after NULL and a date-time")
            << QVariantList{QVariant(), QDateTime(QDate(2024, 3, 14), QTime(9, 41), Qt::UTC)} << QVariant(3);
        QTest::newRow("text first") << QVariantList{} << QVariant(u"1"_s);
        QTest::newRow("binary after NULL") << QVariantList{QVariant()} << QVariant(QByteArray("\0\1", 2));
        QTest::newRow("a GUID") << QVariantList{7} << QVariant(QUuid::createUuid());
    }

    void otherValuesRefused()
    {
        // The ids of one column are of one type; the query scans again without
        // them when one is not.
        QFETCH(QVariantList, kept);
        QFETCH(QVariant, refused);
        ColumnStore store;
        for (const QVariant &value : kept)
            QVERIFY(store.append(value));
        QVERIFY(!store.append(refused));
        QCOMPARE(store.size(), kept.size());
        for (qsizetype row = 0; row < kept.size(); ++row)
            QCOMPARE(store.at(row), kept[row]);
    }

    void integersFound()
    {
        ColumnStore store;
        for (const QVariant &value : {QVariant(5), QVariant(), QVariant(7), QVariant(5)})
            QVERIFY(store.append(value));
        std::vector<qsizetype> rows;
        QVERIFY(store.findInteger(5, rows));
        QCOMPARE(rows, (std::vector<qsizetype>{0, 3}));
        ColumnStore doubles;
        QVERIFY(doubles.append(5.0));
        QVERIFY(!doubles.findInteger(5, rows));
    }

    void rowBlock_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("texts, NULL apart from empty")
            << QVariantList{u"a"_s, QVariant(), QString(u""_s), u"a"_s, u"病人"_s, QVariant(QString())};
        QTest::newRow("255 texts: one-byte codes") << someTexts(512, 255);
        QTest::newRow("256 texts: two-byte codes") << someTexts(512, 256);
        QTest::newRow("long texts: four-byte ends") << someTexts(40, 40, 600);
        QTest::newRow("all NULL") << QVariantList{QVariant(), QVariant(), QVariant()};
        QTest::newRow("integers") << QVariantList{0, QVariant(), -2147483647 - 1, 2147483647};
        QTest::newRow("doubles and NULL") << QVariantList{20240001.0, QVariant(), -1.25};
        QTest::newRow("singles") << QVariantList{1.5f, -0.1f, QVariant()};
        QTest::newRow("booleans") << QVariantList{true, false, true};
        QTest::newRow("currency") << QVariantList{
            QVariant::fromValue(jet::Currency{-12345}), QVariant(),
            QVariant::fromValue(jet::Currency{std::numeric_limits<qint64>::min()})};
        QTest::newRow("date-times") << QVariantList{QDateTime(QDate(2024, 3, 14), QTime(9, 41, 7, 250), Qt::UTC),
                                                    QVariant(), QDateTime()};
        QTest::newRow("binary") << QVariantList{QByteArray("\0\1", 2), QVariant(), QByteArray()};
        QTest::newRow("types change: kept as they came")
            << QVariantList{1, 2.5, QVariant(), u"text"_s, QByteArray("b"), QUuid::createUuid()};
    }

    void rowBlock()
    {
        // The column between two text columns, so that each finds its own texts and codes.
        QFETCH(QVariantList, values);
        const QVariantList before = someTexts(int(values.size()), 3).mid(0, values.size());
        const QVariantList after = someTexts(int(values.size()), 300, 2).mid(0, values.size());
        std::vector<std::vector<QVariant>> columns;
        for (const QVariantList &column : {before, values, after})
            columns.emplace_back(column.begin(), column.end());
        const RowBlock block(columns);
        QCOMPARE(block.rowCount(), int(values.size()));
        QCOMPARE(block.columnCount(), 3);
        for (int row = 0; row < block.rowCount() && !QTest::currentTestFailed(); ++row) {
            compareValue(block.at(row, 0), before[row], u"before, row %1"_s.arg(row));
            compareValue(block.at(row, 1), values[row], u"row %1"_s.arg(row));
            compareValue(block.at(row, 2), after[row], u"after, row %1"_s.arg(row));
        }
        QVERIFY(!block.at(-1, 1).isValid());
        QVERIFY(!block.at(block.rowCount(), 1).isValid());
        QVERIFY(!block.at(0, 3).isValid());
        QVERIFY(!RowBlock().at(0, 0).isValid());
    }

    void rowBlockIsCompact()
    {
        // 512 rows of a few distinct texts: a byte a row and the texts once.
        const QVariantList values = someTexts(512, 5, 4);
        const RowBlock block({std::vector<QVariant>(values.begin(), values.end())});
        QVERIFY2(block.bytes() < 512 + 1024, qPrintable(QString::number(block.bytes())));
    }
};

QTEST_GUILESS_MAIN(TestColumnStore)
#include "tst_columnstore.moc"
