// The demo backup set as makedemo writes it, read with libmdb and Qt's decoders.

#include "support/mdboracle.h"

#include "common/textcodec.h"
#include "data/jet/jetdatabase.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The exact order of the columns in the table, which database() checks. The tests below also use
// bare positions from it: 0 id, 13 jianchadoc, 21 baogaoriqi, 28 imagepath and 32 rep_format. A
// column put in between means changing those numbers too.
const QStringList patientColumnNames{u"id"_s,
                                     u"csid"_s,
                                     u"name"_s,
                                     u"sex"_s,
                                     u"age"_s,
                                     u"ageunit"_s,
                                     u"songjianpart"_s,
                                     u"patientsource"_s,
                                     u"bednum"_s,
                                     u"zhuyuannum"_s,
                                     u"menzhennum"_s,
                                     u"shenqingdoc"_s,
                                     u"linchuanzhenduan"_s,
                                     u"jianchadoc"_s,
                                     u"baogaodoc"_s,
                                     u"shenhedoc"_s,
                                     u"jinchasuojian"_s,
                                     u"jianchajielun"_s,
                                     u"jianyi"_s,
                                     u"yinyangxing"_s,
                                     u"shebeixinghao"_s,
                                     u"baogaoriqi"_s,
                                     u"baogaoshijian"_s,
                                     u"jianchapart"_s,
                                     u"partnum"_s,
                                     u"suifang"_s,
                                     u"money"_s,
                                     u"imageY"_s,
                                     u"imagepath"_s,
                                     u"imagenum"_s,
                                     u"cdrw"_s,
                                     u"cdno"_s,
                                     u"rep_format"_s,
                                     u"lock"_s,
                                     u"dizhi"_s,
                                     u"telnum"_s,
                                     u"hunfou"_s,
                                     u"yunci"_s,
                                     u"canci"_s,
                                     u"shebalhao"_s,
                                     u"PatientHISnum"_s,
                                     u"minzu"_s,
                                     u"jianchazhuangtai"_s,
                                     u"yunqiz"_s,
                                     u"yunqit"_s,
                                     u"liushuihao"_s,
                                     u"yuejingmoqi"_s,
                                     u"fuzhuzhenduan"_s,
                                     u"WorkRoomName"_s,
                                     u"DOCuser"_s};

// Returns makedemo's own exit code, or -1 if it did not start, crashed or ran for more than two
// minutes. The tests can thus tell a deliberate refusal, code 1, from a crash. Its error output
// goes straight to that of the test.
int runMakedemo(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(MAKEDEMO_PATH), args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The offset is that of the chunk's id, so the data starts 8 bytes later. The size is the one
// stored in the file and leaves out both the 8-byte header and the padding byte.
struct Chunk
{
    QByteArray id;
    qsizetype offset;
    quint32 size;
};

// The chunks directly inside [from, to) of a RIFF file.
QList<Chunk> chunksIn(const QByteArray &b, qsizetype from, qsizetype to)
{
    QList<Chunk> out;
    // Stops when fewer than 8 bytes are left, too few for a header. A chunk that claims to reach
    // past the end is still listed, and the loop ends after it.
    while (from + 8 <= to) {
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + from + 4);
        out.append({b.mid(from, 4), from, size});
        // RIFF pads chunks to an even length without counting the extra byte: a size of 5 moves on
        // by 8 + 5 + 1 = 14.
        from += 8 + size + (size & 1);
    }
    return out;
}

} // namespace

class TestMakeDemo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_demo;
    // The patient table as text, filled by initTestCase() and used without a check by the other
    // functions, which do not run if that one fails.
    std::optional<mdboracle::TableDump> m_patients;
    // The cell of the first row with this id. The column must be one of patientColumnNames, as an
    // unknown name would give index -1.
    QString value(int id, const QString &column) const
    {
        for (const QStringList &r : m_patients->rows)
            if (r[0] == QString::number(id))
                return r[patientColumnNames.indexOf(column)];
        // Several cases expect an empty text, so a missing row must return something else or they
        // would pass without it.
        return u"<no row>"_s;
    }

private slots:
    void initTestCase();
    void database();
    void specialRows_data();
    void specialRows();
    void settingsAndLogo();
    void imageFolders();
    void clips();
    void templates();
    void foreignFolderIsLeftAlone();
};

void TestMakeDemo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString templates = m_dir.filePath(u"templates"_s);
    QDir().mkpath(templates);
    // Two templates in different letter case and one file of another kind, which templates()
    // expects not to be copied. Each file ends with its own name, so that a copy can be matched to
    // its source.
    for (const QString &name : {u"a4p1.fr3"_s, u"B5P2.FR3"_s, u"notes.txt"_s}) {
        QFile f(templates + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><TfrxReport/>" + name.toUtf8());
    }
    m_demo = m_dir.filePath(u"demo"_s);
    QCOMPARE(runMakedemo({m_demo, u"--templates"_s, templates}), 0);
    // a second run over its own output works
    QCOMPARE(runMakedemo({m_demo, u"--templates"_s, templates}), 0);
    // Read after the second run, so all later tests look at a demo written over an earlier one.
    m_patients = mdboracle::readTable(m_demo + u"/dir.fy"_s, u"patient"_s);
    QVERIFY(m_patients);
}

void TestMakeDemo::database()
{
    QCOMPARE(mdboracle::tableNames(m_demo + u"/dir.fy"_s), QStringList{u"patient"_s});
    QCOMPARE(m_patients->columnNames(), patientColumnNames);
    for (const mdboracle::ColumnInfo &c : std::as_const(m_patients->columns)) {
        // The memo test matches jinchasuojian and jianchajielun only. A name like jianyi also
        // starts with "ji" but has neither ending, so it falls through to 0x0A with the rest.
        const int want = c.name == u"id"_s                                                            ? 0x04
            : c.name == u"csid"_s                                                                     ? 0x07
            : c.name == u"baogaoriqi"_s                                                               ? 0x08
            : c.name.startsWith(u"ji") && (c.name.endsWith(u"suojian") || c.name.endsWith(u"jielun")) ? 0x0C
                                                                                                      : 0x0A;
        QCOMPARE(c.type, want);
    }
    QCOMPARE(m_patients->rows.size(), 36);
    // The ids run from 1 to 36 without gaps and in file order: row k has id k + 1.
    for (int k = 0; k < 36; ++k)
        QCOMPARE(m_patients->rows[k][0], QString::number(k + 1));

    // The viewer's own reader: the password, and NULL kept apart from empty text.
    const auto db = zedirezov::jet::Database::open(m_demo + u"/dir.fy"_s);
    QCOMPARE(db->password(), u"5170264"_s);
    const auto table = db->table(u"patient"_s);
    QCOMPARE(table->rowCount(), 36);
    // Asks for id, rep_format and baogaoriqi in that order, so value(1) is column 32 and value(2)
    // is column 21.
    auto cursor = table->cursor({0, 32, 21});
    QHash<int, QVariant> format, date;
    while (cursor->next()) {
        format.insert(cursor->value(0).toInt(), cursor->value(1));
        date.insert(cursor->value(0).toInt(), cursor->value(2));
    }
    // Row 19 holds an empty text and row 30 a NULL in the same column. The text dump in m_patients
    // cannot show this difference, so it has to be checked here.
    QCOMPARE(format.value(19), QVariant(QString(u""_s)));
    QVERIFY(!date.value(22).isValid());
    QCOMPARE(format.value(30).isValid(), false); // the nearly empty row: rep_format is NULL

    QSet<QString> doctors, formats;
    for (const QStringList &r : std::as_const(m_patients->rows)) {
        doctors.insert(r[13]);
        formats.insert(r[32]);
    }
    QVERIFY(doctors.size() >= 3);
    // Each name from a4p1.fr3 to a4p6.fr3 and from b5p1.fr3 to b5p6.fr3 must be used by at least
    // one patient. The lookup is case-sensitive, so only the lower-case spelling counts.
    for (const char *prefix : {"a4p", "b5p"})
        for (int n = 1; n <= 6; ++n)
            QVERIFY2(formats.contains(u"%1%2.fr3"_s.arg(QLatin1StringView(prefix)).arg(n)), prefix);
}

// Cells with an unusual content, compared as the text that libmdb gives. An empty text and a NULL
// both show up as empty there, so rows 19 and 22 both expect QString(), though database() finds
// the one empty and the other NULL.
void TestMakeDemo::specialRows_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stored image path") << 1 << u"imagepath"_s << u"D:\\ploxdata\\病人图像\\20240001"_s;
    QTest::newRow("findings over lines")
        << 1 << u"jinchasuojian"_s
        << u"子宫前位，大小约 52×41×38mm，形态规则，肌层回声均匀。\r\n内膜厚约 8mm，居中。\r\n双侧卵巢大小正常，未见明显异常回声。"_s;
    QTest::newRow("report date with time") << 1 << u"baogaoriqi"_s << u"2024-03-04 08:18:17"_s;
    QTest::newRow("address over two lines") << 2 << u"dizhi"_s << u"江宁市建设路14号\r\n幸福小区3栋2单元501室"_s;
    QTest::newRow("date at midnight") << 6 << u"baogaoriqi"_s << u"2024-03-06 00:00:00"_s;
    QTest::newRow("empty image path") << 14 << u"imagepath"_s << QString();
    // The path is stored although no such folder exists; this accounts for the one missing folder
    // that imageFolders() counts.
    QTest::newRow("folder missing from the disc") << 15 << u"imagepath"_s << u"D:\\ploxdata\\病人图像\\20240015"_s;
    // A name outside the a4p1 to a4p6 range that database() looks for.
    QTest::newRow("unknown template") << 18 << u"rep_format"_s << u"a4p9.fr3"_s;
    QTest::newRow("empty template") << 19 << u"rep_format"_s << QString();
    QTest::newRow("no report date") << 22 << u"baogaoriqi"_s << QString();
    QTest::newRow("age in months") << 10 << u"ageunit"_s << u"月"_s;
    QTest::newRow("nearly empty row") << 30 << u"jianchadoc"_s << QString();
    QTest::newRow("outpatient has no bed") << 1 << u"bednum"_s << QString();
}

void TestMakeDemo::specialRows()
{
    QFETCH(int, id);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QCOMPARE(value(id, column), expected);
}

void TestMakeDemo::settingsAndLogo()
{
    QFile f(m_demo + u"/Autorun.inf"_s);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // decode() only prepares the conversion; the cast to QString on the next line carries it out.
    // Without it hasError() would have nothing to report. The text itself is not needed.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(bytes).operator QString();
    QVERIFY2(utf8.hasError(), "the settings are GBK, not UTF-8");
    const QStringList lines = zedirezov::decodeGbk(bytes).split(u"\r\n"_s);
    QCOMPARE(lines.value(0), u"[autorun]"_s);
    QVERIFY(lines.contains(u"hostname=江宁市第一人民医院"_s));
    QVERIFY(lines.contains(u"cross=cross.bmp"_s));
    // filter() finds the words anywhere in a line, so this also rules out a second entry whose key
    // merely ends in "open=" or "icon=".
    QVERIFY(lines.filter(u"open="_s).size() == 1 && lines.filter(u"icon="_s).size() == 1);
    const QImage logo(m_demo + u"/cross.bmp"_s);
    QVERIFY(!logo.isNull());
    // The exact colour can be compared because BMP stores pixels without loss.
    QCOMPARE(logo.pixelColor(44, 48), QColor(0xD0, 0x10, 0x1B)); // the cross's centre
}

// Follows each patient's stored path to its folder and counts the odd cases over the whole set.
// The totals are checked after the loop, so adding or removing a special patient in the demo may
// change them.
void TestMakeDemo::imageFolders()
{
    const QDir root(m_demo + u"/病人图像"_s);
    QVERIFY(root.exists());
    int withoutStills = 0, upperCase = 0, damaged = 0, missing = 0;
    for (const QStringList &r : std::as_const(m_patients->rows)) {
        const QString stored = r[28];
        // A patient without a path is not a missing folder and stays out of that count.
        if (stored.isEmpty())
            continue;
        // Only the last part of the stored Windows path matters: D:\ploxdata\病人图像\20240001 gives
        // 20240001, looked up below the demo's own image folder.
        const QString folder = stored.section(u'\\', -1);
        if (!root.exists(folder)) {
            ++missing;
            continue;
        }
        const QDir dir(root.filePath(folder));
        // The pattern leaves out rpt1.jpg and rpt2.jpg, which are checked on their own below, and
        // the clips, which end in .avi.
        const QStringList stills = dir.entryList({u"c*.jpg"_s}, QDir::Files); // letter case ignored
        withoutStills += stills.isEmpty();
        for (const QString &name : stills) {
            upperCase += name != name.toLower();
            QImageReader reader(dir.filePath(name));
            // Reads the whole picture, as a damaged file may still have a header that looks right.
            const bool readable = !reader.read().isNull();
            damaged += !readable;
        }
        // Both report pictures must be readable in each folder that exists, including those
        // without any stills.
        for (int k = 1; k <= 2; ++k)
            QVERIFY2(!QImage(dir.filePath(u"rpt%1.jpg"_s.arg(k))).isNull(), qPrintable(folder));
    }
    QCOMPARE(missing, 1);
    QCOMPARE(damaged, 1);
    QVERIFY(withoutStills >= 1);
    QVERIFY(upperCase >= 2);
    const QImage report(root.filePath(u"20240001/rpt1.jpg"_s));
    QCOMPARE(report.size(), QSize(320, 240));
    QCOMPARE(qGray(report.pixel(2, 200)), 0); // outside the fan stays black
}

// Walks the RIFF structure by hand and checks that sizes, frame count and index agree with one
// another. The names cover lower and upper case and one that does not begin with "clip".
void TestMakeDemo::clips()
{
    const QStringList clips{u"20240001/clip1.avi"_s, u"20240003/CLIP2.AVI"_s, u"20240008/a.avi"_s};
    for (const QString &name : clips) {
        QFile f(m_demo + u"/病人图像/"_s + name);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray b = f.readAll();
        QCOMPARE(b.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out the id and the size field themselves, hence the 8 added before
        // comparing with the file length.
        QCOMPARE(qFromLittleEndian<quint32>(b.constData() + 4) + 8, quint32(b.size()));
        QCOMPARE(b.mid(8, 4), QByteArray("AVI "));
        // The chunks start at 12, after "RIFF", the size and "AVI ". Three are expected, in this
        // order: the header list, the movi list and the index.
        const QList<Chunk> top = chunksIn(b, 12, b.size());
        QCOMPARE(top.size(), 3);
        QCOMPARE(b.mid(top[0].offset + 8, 4), QByteArray("hdrl"));
        QCOMPARE(b.mid(top[0].offset + 12, 4), QByteArray("avih"));
        // In the header list, 8 bytes of chunk header, the type "hdrl" and 8 bytes of avih header
        // put the avih data at 20. The total number of frames is its fifth 32-bit field, 16 bytes
        // further on.
        const quint32 frames = qFromLittleEndian<quint32>(b.constData() + top[0].offset + 20 + 16);
        QCOMPARE(b.mid(top[1].offset + 8, 4), QByteArray("movi"));
        // The list's data begins with the four letters "movi", which its size includes. The frames
        // therefore start at offset + 12, while the end is offset + 8 + size.
        const QList<Chunk> movi = chunksIn(b, top[1].offset + 12, top[1].offset + 8 + top[1].size);
        QCOMPARE(quint32(movi.size()), frames);
        QCOMPARE(top[2].id, QByteArray("idx1"));
        // An idx1 entry is 16 bytes long: id, flags, offset and size, four bytes each. Three
        // frames would make 48.
        QCOMPARE(top[2].size, 16 * frames);
        for (int k = 0; k < movi.size(); ++k) {
            QCOMPARE(movi[k].id, QByteArray("00dc"));
            const qsizetype entry = top[2].offset + 8 + 16 * k;
            // Index offsets count from the letters "movi", 8 bytes into the list. The first frame
            // follows those four letters directly, so its entry must say 4.
            QCOMPARE(qsizetype(qFromLittleEndian<quint32>(b.constData() + entry + 8)),
                     movi[k].offset - (top[1].offset + 8));
            // Each frame must decode as a complete JPEG picture without the help of its
            // neighbours.
            QVERIFY(!QImage::fromData(b.mid(movi[k].offset + 8, movi[k].size), "JPEG").isNull());
        }
    }
}

void TestMakeDemo::templates()
{
    const QDir formats(m_demo + u"/reportformat"_s);
    // Sorting by name is case-sensitive, so the capital B comes before the small a. The copies
    // keep their letter case, and notes.txt is absent.
    QCOMPARE(formats.entryList(QDir::Files, QDir::Name), (QStringList{u"B5P2.FR3"_s, u"a4p1.fr3"_s}));
    QFile f(formats.filePath(u"a4p1.fr3"_s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<?xml version=\"1.0\"?><TfrxReport/>a4p1.fr3"));
}

// A folder that is neither empty nor an earlier demo is never written into.
void TestMakeDemo::foreignFolderIsLeftAlone()
{
    const QString foreign = m_dir.filePath(u"backup"_s);
    QDir().mkpath(foreign + u"/病人图像/P1"_s);
    // The folder looks like a backup with one patient's picture but has no dir.fy, so it must not
    // be taken for an earlier demo.
    QFile keep(foreign + u"/病人图像/P1/c1.jpg"_s);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    // Exactly 1: a crash or a timeout gives -1 from runMakedemo() and would not count as a
    // refusal.
    QCOMPARE(runMakedemo({foreign}), 1);
    QVERIFY(QFile::exists(foreign + u"/病人图像/P1/c1.jpg"_s));
    // The refusal has to come before the database is created.
    QVERIFY(!QFile::exists(foreign + u"/dir.fy"_s));
}

QTEST_MAIN(TestMakeDemo)
#include "tst_makedemo.moc"
