// The compact stores of an open query's values, a whole column (ColumnStore)
// or a block of rows (RowBlock): every value comes back as it went in, with
// its type and NULL, across the widths of the text index.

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
    void texts_data()
    {
        QTest::addColumn<int>("distinct");
        QTest::newRow("one-byte index") << 200;
        QTest::newRow("two-byte index") << 3000;
        QTest::newRow("four-byte index") << 70000;
    }

    void texts()
    {
        QFETCH(int, distinct);
        ColumnStore store(ColumnStore::Kind::Text);
        QList<QVariant> expected;
        for (int i = 0; i < distinct * 2; ++i) {
            // NULL, empty text, repeats next to each other and far apart, new texts.
            const QVariant value = i % 11 == 0 ? QVariant()
                : i % 13 == 0                  ? QVariant(QString(u""_s))
                : i % 3 == 0                   ? QVariant(u"岁"_s)
                                               : QVariant(u"病人%1"_s.arg(i % distinct));
            store.append(value);
            expected.append(value);
        }
        store.finish();
        QCOMPARE(store.size(), expected.size());
        for (qsizetype row = 0; row < expected.size(); ++row) {
            const QVariant got = store.at(row);
            QCOMPARE(got.isValid(), expected[row].isValid());
            QCOMPARE(got, expected[row]);
        }
        QVERIFY(!store.at(-1).isValid());
        QVERIFY(!store.at(expected.size()).isValid());
    }

    void fixed_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("integers") << QVariantList{0, QVariant(), -2147483647 - 1, 2147483647};
        QTest::newRow("doubles") << QVariantList{20240001.0, -1.25, QVariant(), 1e300};
        QTest::newRow("singles") << QVariantList{1.5f, QVariant(), -0.1f};
        QTest::newRow("booleans") << QVariantList{true, false, true};
        QTest::newRow("currency") << QVariantList{QVariant::fromValue(jet::Currency{-12345}), QVariant(),
                                                  QVariant::fromValue(jet::Currency{std::numeric_limits<qint64>::min()})};
        QTest::newRow("date-times") << QVariantList{QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), QVariant(),
                                                    QDateTime(QDate(2024, 3, 14), QTime(9, 41, 7, 250), Qt::UTC),
                                                    QDateTime()};
        QTest::newRow("types change: kept as they came")
            << QVariantList{1, 2.5, QVariant(), u"text"_s, QByteArray("\0\1", 2), QUuid::createUuid()};
    }

    void fixed()
    {
        QFETCH(QVariantList, values);
        ColumnStore store(ColumnStore::Kind::Fixed);
        for (const QVariant &value : values)
            store.append(value);
        store.finish();
        for (qsizetype row = 0; row < values.size(); ++row) {
            QCOMPARE(store.at(row).isValid(), values[row].isValid());
            QCOMPARE(store.at(row).typeId(), values[row].typeId());
            if (values[row].typeId() == qMetaTypeId<jet::Currency>())
                QCOMPARE(store.at(row).value<jet::Currency>(), values[row].value<jet::Currency>());
            else
                QCOMPARE(store.at(row), values[row]);
        }
    }

    void textColumnWithOtherValues()
    {
        ColumnStore store(ColumnStore::Kind::Text);
        store.append(u"a"_s);
        store.append(QVariant());
        store.append(QByteArray("b"));
        store.append(u"c"_s);
        QCOMPARE(store.at(0), QVariant(u"a"_s));
        QVERIFY(!store.at(1).isValid());
        QCOMPARE(store.at(2), QVariant(QByteArray("b")));
        QCOMPARE(store.at(3), QVariant(u"c"_s));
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
        QTest::newRow("currency") << QVariantList{QVariant::fromValue(jet::Currency{-12345}), QVariant(),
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
