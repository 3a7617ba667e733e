// The compact store of an open query's column: every value comes back as it
// went in, with its type and NULL, across the widths of the text index.

#include "columnstore.h"
#include "jetdatabase.h"

#include <QDateTime>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using data::ColumnStore;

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
};

QTEST_GUILESS_MAIN(TestColumnStore)
#include "tst_columnstore.moc"
