/*
 * Runs the report filling over the demo templates and checks what it changes in the report
 * objects, the prepared page and the export file name. A fixture supplies one patient row, a
 * temporary folder with pictures and a logo, and settings whose folder resolver counts its calls.
 * Some cases go through the fixture's prepare step, where the filling is attached to a preparer
 * and runs as the page is printed; others call beforePrint directly and look at the template
 * without any layout. Both ways change the loaded template in place, so a case can still examine
 * its objects afterwards. Each case loads a new template, since the filled values stay in it.
 */
#include "app/core/reportfilling.h"

#include "common/failure.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zedirezov::app;
using namespace zedirezov::report;

namespace {

// The macro has to expand to a string literal, because it is joined to the folder name at compile
// time. Templates are read from the source tree.
const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");
// Differs from the placeholder text in the templates (医院名称), so a test can tell a filled hostname
// from an untouched one.
const QString kHospital = u"示范市第一人民医院"_s;

// Report picture k is (100 + k) pixels wide, so a picture object tells which file it got.
void writePicture(const QString &path, int k)
{
    QImage image(100 + k, 75, QImage::Format_RGB32);
    // The hue must stay below 360, so k can go up to 8; k = 6 gives 240.
    image.fill(QColor::fromHsv(k * 40, 200, 200));
    // A failed check in a helper returns from the helper only: the test is marked as failed, but
    // its caller goes on.
    QVERIFY(image.save(path, "JPEG"));
}

// Gives null when the file cannot be opened; the reader's error text is dropped. The optional
// replacement lets a test rename an object without a template file of its own.
std::unique_ptr<ReportTemplate> loadTemplate(const QString &file, const QByteArray &from = {},
                                             const QByteArray &to = {})
{
    QFile in(kTemplates + u'/' + file);
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = in.readAll();
    // Works on the raw XML before it is parsed and changes every match, so callers pass the whole
    // attribute, such as Name="Rich1", to leave other uses of the word alone.
    if (!from.isEmpty())
        bytes.replace(from, to);
    QString error;
    return TemplateReader::read(bytes, &error);
}

// Which report picture each of Picture1..Picture6 holds: 0 for the template's own (none).
QList<int> picturesOf(const ReportTemplate &report)
{
    QList<int> out;
    for (int k = 1; k <= 6; ++k) {
        const ReportObject *object = report.findObject(u"Picture%1"_s.arg(k));
        // A missing object and an object without a picture both give 0. A width of 103 gives 3;
        // numbering starts at 1 because picture 0 would be 100 wide and look like none.
        out.append(object && !object->picture.isNull() ? object->picture.width() - 100 : 0);
    }
    return out;
}

// The patient row and the backup set's files in a temporary folder.
struct Fixture
{
    // Deletes the folder and everything in it when the fixture goes out of scope.
    QTemporaryDir dir;
    MapDataProvider data;
    // Calls made to the resolver handed out by settings(), over all settings taken from this
    // fixture.
    int folderQuestions = 0;

    Fixture()
    {
        // Every column the demo templates print, empty unless a case sets it.
        for (const char *column :
             {"sex", "age", "ageunit", "csid", "songjianpart", "patientsource", "bednum", "zhuyuannum", "menzhennum",
              "shenqingdoc", "jianchapart", "linchuanzhenduan", "jianyi", "jianchadoc", "baogaodoc", "shenhedoc"})
            data.setValue(u"db"_s, QString::fromLatin1(column), QString());
        // Must be the same path as folder() returns, or the pictures have nowhere to be saved.
        QDir(dir.path()).mkpath(u"病人图像/P001"_s);
        // The row stores a workstation path that does not exist here; the resolver in settings()
        // turns it into the temporary folder.
        setRow(u"a4p2.fr3"_s, u"D:\\ploxdata\\image\\P001"_s);
        data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
        // Midnight counts as a date without a time, so the default export name is 2009-12-31王芳.
        data.setValue(u"db"_s, u"baogaoriqi"_s, QDateTime(QDate(2009, 12, 31), QTime(0, 0)));
        // The brackets hold an expression that would become the patient's name if it were
        // evaluated; richTextPrintedAsIs expects them unchanged. The next value does the same with
        // a page number inside RTF.
        data.setValue(u"db"_s, u"jinchasuojian"_s, u"所见 [db.\"name\"] 如常"_s);
        data.setValue(u"db"_s, u"jianchajielun"_s, u"{\\rtf1\\ansi 结论 [Page#]}"_s);
        // The size 50 x 40 marks this logo: tests compare it to see that the file was loaded into
        // the template.
        QImage logo(50, 40, QImage::Format_RGB32);
        logo.fill(Qt::red);
        logo.save(logoFile(), "BMP");
    }

    QString folder() const { return dir.path() + u"/病人图像/P001"_s; }
    QString logoFile() const { return dir.path() + u"/cross.bmp"_s; }
    void setRow(const QString &repFormat, const QString &imagePath)
    {
        data.setValue(u"db"_s, u"rep_format"_s, repFormat);
        data.setValue(u"db"_s, u"imagepath"_s, imagePath);
    }
    // The pattern needs a %1 for the number; the picture's width follows the number whatever the
    // file is called.
    void writePictures(const QList<int> &numbers, const QString &pattern = u"rpt%1.jpg"_s)
    {
        for (int k : numbers)
            writePicture(folder() + u'/' + pattern.arg(k), k);
    }
    // The resolver captures this fixture, so the settings, and a filling made from them, must not
    // be used after the fixture is gone.
    FillingSettings settings(bool wysiwyg = false)
    {
        FillingSettings s;
        s.hospitalName = kHospital;
        s.logoFile = logoFile();
        s.richWysiwyg = wysiwyg;
        s.resolveImageFolder = [this](const QString &stored) {
            ++folderQuestions;
            // Whatever non-empty path is stored, the answer is the same folder, so tests may put
            // any path in the row.
            return stored.isEmpty() ? QString() : folder();
        };
        return s;
    }
    // The template prepared with the filling attached to the preparer, as the report page does.
    PreparedReport prepare(ReportTemplate &report, const FillingSettings &s) const
    {
        DataSetFillingRow row(data);
        ReportFilling filling(row, s);
        Preparer preparer(report, &data);
        // Has to come before prepare(), since the filling does its work from the preparer's
        // callback while bands print.
        filling.attach(preparer);
        return preparer.prepare();
    }
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class TestFilling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoTemplates_data();
    void demoTemplates();
    void pictures_data();
    void pictures();
    void exportFileName_data();
    void exportFileName();
    void hostnameLogoAndRich();
    void withoutHostname();
    void rich1AsPlainMemo();
    void richTextPrintedAsIs();
    void emptyImagePath();
    void unreadablePictures_data();
    void unreadablePictures();
    void picturesReadByContent();
    void badPictureFiles_data();
    void badPictureFiles();
    void logoFolderMeansNoLogo_data();
    void logoFolderMeansNoLogo();
    void folderAskedOncePerPreparation();
    void nothingPrintedNothingDone();
    void folderFailureEndsPreparation();
};

void TestFilling::initTestCase()
{
    // A failure here stops the other tests from running. Many of them use the loaded template
    // without a null check, so a wrong source folder is reported once, up front.
    if (!QFile::exists(kTemplates + u"/a4p1.fr3"_s))
        QFAIL("the demo templates are missing");
}

void TestFilling::demoTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<int>("pictures");
    // Gives twelve rows. The digit in the file name is also the number of picture objects
    // expected: a4p4.fr3 must have Picture1 to Picture4.
    for (int n = 1; n <= 6; ++n) {
        QTest::addRow("a4p%d", n) << u"a4p%1.fr3"_s.arg(n) << QSizeF(210, 297) << n;
        QTest::addRow("b5p%d", n) << u"b5p%1.fr3"_s.arg(n) << QSizeF(176, 250) << n;
    }
}

// Each demo template offers every target of the filling and prepares one page.
void TestFilling::demoTemplates()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, paper);
    QFETCH(int, pictures);

    Fixture f;
    f.setRow(file, u"D:\\ploxdata\\image\\P001"_s);
    // Six files are written for every template, so the number of pictures printed is limited by
    // the template and not by the files.
    f.writePictures({1, 2, 3, 4, 5, 6});
    // Replaces the fixture's midnight by a real time of day; otherwise the last check, that no
    // time is printed, would prove nothing.
    f.data.setValue(u"db"_s, u"baogaoriqi"_s, QDateTime(QDate(2009, 12, 31), QTime(15, 24, 5)));
    auto report = loadTemplate(file);
    QVERIFY(report);
    QCOMPARE(report->errors, QStringList());
    QCOMPARE(report->pages.size(), size_t(1));
    QCOMPARE(QSizeF(report->pages.front()->paperWidth, report->pages.front()->paperHeight), paper);
    QCOMPARE(report->dataSetUserName(u"db"_s), u"db"_s);
    QCOMPARE(report->findObject(u"hostname")->className, u"TfrxMemoView"_s);
    QCOMPARE(report->findObject(u"logo")->kind, ObjectKind::Picture);
    QCOMPARE(report->findObject(u"Rich1")->dataField, u"jinchasuojian"_s);
    QCOMPARE(report->findObject(u"Rich2")->dataField, u"jianchajielun"_s);
    for (int k = 1; k <= 6; ++k) {
        const ReportObject *picture = report->findObject(u"Picture%1"_s.arg(k));
        // Checks both directions: b5p3 must have Picture1 to Picture3 and must not have Picture4
        // to Picture6.
        QCOMPARE(picture != nullptr, k <= pictures);
        if (picture)
            QCOMPARE(picture->kind, ObjectKind::Picture);
    }

    const PreparedReport prepared = f.prepare(*report, f.settings());
    QCOMPARE(prepared.pageCount(), 1);
    QCOMPARE(prepared.errors, QStringList());
    int pictureItems = 0;
    QString texts;
    for (const PreparedItem &item : prepared.pages.front().items) {
        // The name test keeps out the logo, which is a picture object too and would make the count
        // one too high.
        if (item.type == PreparedItem::Type::Picture && item.name.startsWith(u"Picture"_s) && !item.picture.isNull())
            ++pictureItems;
        // Lines are joined without a separator, so a text that was wrapped over two lines is still
        // found by the searches below.
        texts += item.lines.join(QString());
    }
    QCOMPARE(pictureItems, pictures);
    QVERIFY(texts.contains(kHospital));
    QVERIFY(texts.contains(u"超声检查报告单"_s));
    QVERIFY(texts.contains(u"姓名：王芳"_s));
    QVERIFY(texts.contains(u"2009-12-31"_s)); // the report date in its display format, without the time
    QVERIFY(!texts.contains(u"15:24"_s));
}

// templateFile is what gets loaded and repFormat is what the row says. They are separate columns
// because the number of pictures is chosen by the name in the row, not by the objects in the
// template.
void TestFilling::pictures_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("repFormat");
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("expected");

    const QList<int> all{1, 2, 3, 4, 5, 6};
    const QString plain = u"rpt%1.jpg"_s;
    QTest::newRow("a4p5 takes five in order")
        << u"a4p5.fr3"_s << u"a4p5.fr3"_s << QList<int>{1, 2, 3, 4, 5} << plain << QList<int>{1, 2, 3, 4, 5, 0};
    // Files go to the object with the same number and are not moved up: rpt2.jpg lands in Picture2
    // and Picture1 stays empty.
    QTest::newRow("b5p3 with only rpt2") << u"b5p3.fr3"_s << u"b5p3.fr3"_s << QList<int>{2} << plain
                                         << QList<int>{0, 2, 0, 0, 0, 0};
    QTest::newRow("a4p1 with six files") << u"a4p1.fr3"_s << u"a4p1.fr3"_s << all << plain
                                         << QList<int>{1, 0, 0, 0, 0, 0};
    QTest::newRow("b5p6 takes six") << u"b5p6.fr3"_s << u"b5p6.fr3"_s << all << plain << all;
    // The template does have a Picture1 and the files exist, yet nothing is filled: the name in
    // the row is compared with its case.
    QTest::newRow("A4P1.FR3 in capitals takes none")
        << u"a4p1.fr3"_s << u"A4P1.FR3"_s << all << plain << QList<int>{0, 0, 0, 0, 0, 0};
    // Without the folder prefix the name is a4p2.fr3, which takes two pictures. The next row shows
    // that the prefix is matched with its case: left in place, it makes the name unknown.
    QTest::newRow("workstation folder removed")
        << u"a4p2.fr3"_s << u"D:\\ploxdata\\reportformat\\a4p2.fr3"_s << all << plain << QList<int>{1, 2, 0, 0, 0, 0};
    QTest::newRow("workstation folder in other case stays")
        << u"a4p2.fr3"_s << u"d:\\PloxData\\reportformat\\a4p2.fr3"_s << all << plain << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("unknown template name")
        << u"a4p2.fr3"_s << u"x.fr3"_s << all << plain << QList<int>{0, 0, 0, 0, 0, 0};
    // Unlike template names, picture files are found whatever the case of their names, also on a
    // file system that tells RPT1.JPG from rpt1.jpg.
    QTest::newRow("files in capitals are found")
        << u"a4p3.fr3"_s << u"a4p3.fr3"_s << all << u"RPT%1.JPG"_s << QList<int>{1, 2, 3, 0, 0, 0};
}

void TestFilling::pictures()
{
    QFETCH(QString, templateFile);
    QFETCH(QString, repFormat);
    QFETCH(QList<int>, files);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, expected);

    Fixture f;
    f.setRow(repFormat, u"D:\\ploxdata\\image\\P001"_s);
    f.writePictures(files, pattern);
    auto report = loadTemplate(templateFile);
    QVERIFY(report);
    DataSetFillingRow row(f.data);
    ReportFilling filling(row, f.settings());
    QStringList errors;
    // Called directly, with no preparer, so the objects are seen just as the filling leaves them.
    filling.beforePrint(*report, &errors);
    QCOMPARE(picturesOf(*report), expected);
    QCOMPARE(errors, QStringList());
    // Each picture keeps the bytes of its file, so an export can embed the JPEG as it is;
    // a JPEG waits to be decoded until it is drawn, at the size it is drawn.
    for (int k = 1; k <= 6; ++k) {
        const ReportObject *picture = report->findObject(u"Picture%1"_s.arg(k));
        if (!picture || picture->picture.isNull())
            continue;
        QVERIFY(picture->picture.file().startsWith("\xFF\xD8"));
        // picturesOf has already asked for the widths above, so this also checks that asking for
        // the size does not decode the picture.
        QVERIFY(picture->picture.isDeferred());
        // The size given without decoding must equal the size of a full decode of the same bytes.
        QCOMPARE(QImage::fromData(picture->picture.file()).size(), picture->picture.size());
    }
    QVERIFY(!report->findObject(u"logo")->picture.file().isEmpty());
    // The folder is asked for even when the name takes no pictures.
    QCOMPARE(f.folderQuestions, 1);
    // Hospital name and logo whatever the template's name.
    QCOMPARE(report->findObject(u"hostname")->text, kHospital);
    QCOMPARE(report->findObject(u"logo")->picture.size(), QSize(50, 40));
}

// The expected name is the date text, then a space and the time unless it is midnight, then the
// patient's name, without an extension.
void TestFilling::exportFileName_data()
{
    QTest::addColumn<QVariant>("reportDate");
    QTest::addColumn<bool>("ownFormats");
    QTest::addColumn<QString>("expected");

    QTest::newRow("midnight") << QVariant(QDateTime(QDate(2009, 12, 31), QTime(0, 0))) << false << u"2009-12-31王芳"_s;
    QTest::newRow("time of day") << QVariant(QDateTime(QDate(2009, 12, 31), QTime(15, 24, 5))) << false
                                 << u"2009-12-31 15:24:05王芳"_s;
    // A null value that still has the date-time type. The name then starts with 1899-12-30 instead
    // of leaving the date out.
    QTest::newRow("no date") << QVariant(QMetaType::fromType<QDateTime>()) << false << u"1899-12-30王芳"_s;
    // The default format does not pad: 5 January 2010 gives 2010-1-5, not 2010-01-05.
    QTest::newRow("a date alone") << QVariant(QDate(2010, 1, 5)) << false << u"2010-1-5王芳"_s;
    QTest::newRow("the data layer's formats")
        << QVariant(QDateTime(QDate(2009, 3, 7), QTime(9, 5, 0))) << true << u"2009/03/07 09:05王芳"_s;
}

void TestFilling::exportFileName()
{
    QFETCH(QVariant, reportDate);
    QFETCH(bool, ownFormats);
    QFETCH(QString, expected);

    Fixture f;
    f.data.setValue(u"db"_s, u"baogaoriqi"_s, reportDate);
    FillingSettings settings = f.settings();
    // The order of the two functions matters: the first formats the date, the second the time.
    // With them, 7 March 2009 at 9:05 becomes 2009/03/07 09:05.
    if (ownFormats)
        settings.dateTimeTexts = {[](QDate d) { return d.toString(u"yyyy/MM/dd"_s); },
                                  [](QTime t) { return t.toString(u"HH:mm"_s); }};
    auto report = loadTemplate(u"a4p2.fr3"_s);
    DataSetFillingRow row(f.data);
    ReportFilling filling(row, settings);
    // The name is empty until the filling has run once.
    QVERIFY(filling.exportFileName().isEmpty());
    // The error list is optional: null is accepted.
    filling.beforePrint(*report, nullptr);
    QCOMPARE(filling.exportFileName(), expected);
}

void TestFilling::hostnameLogoAndRich()
{
    // Both values are tried so that the flag is seen to follow the setting, not a constant or the
    // template's own value.
    for (bool wysiwyg : {true, false}) {
        Fixture f;
        auto report = loadTemplate(u"b5p2.fr3"_s);
        DataSetFillingRow row(f.data);
        ReportFilling filling(row, f.settings(wysiwyg));
        filling.beforePrint(*report, nullptr);
        for (const char16_t *name : {u"Rich1", u"Rich2"}) {
            const ReportObject *rich = report->findObject(QStringView(name));
            QVERIFY(rich);
            QCOMPARE(rich->wysiwyg, wysiwyg);
            // Objects the filling leaves alone keep "[,]" and have their expressions evaluated.
            // With "[]" the brackets in the patient's text are printed as they stand.
            QCOMPARE(rich->expressionDelimiters, u"[]"_s);
        }
    }
    // A missing logo file leaves the template's picture.
    Fixture f;
    QFile::remove(f.logoFile());
    auto report = loadTemplate(u"b5p2.fr3"_s);
    DataSetFillingRow row(f.data);
    ReportFilling filling(row, f.settings());
    QStringList errors;
    filling.beforePrint(*report, &errors);
    // The template's own logo object holds no picture, so leaving it as it was means null here.
    // The empty error list below shows that a missing logo is not reported.
    QVERIFY(report->findObject(u"logo")->picture.isNull());
    QCOMPARE(report->findObject(u"hostname")->text, kHospital);
    QVERIFY(errors.isEmpty());
}

void TestFilling::withoutHostname()
{
    Fixture f;
    // Renaming the object hides it from the lookup by name while it stays on the page with its
    // placeholder text.
    auto report = loadTemplate(u"a4p2.fr3"_s, "Name=\"hostname\"", "Name=\"hospital\"");
    QVERIFY(report);
    QVERIFY(!report->findObject(u"hostname"));
    const PreparedReport prepared = f.prepare(*report, f.settings());
    QCOMPARE(prepared.pageCount(), 1);
    QCOMPARE(prepared.errors, QStringList());
    QCOMPARE(report->findObject(u"hospital")->text, u"医院名称"_s);
    QCOMPARE(picturesOf(*report), (QList<int>{0, 0, 0, 0, 0, 0})); // no rpt files written
}

// An object named "Rich1" that is a plain text object is left alone.
void TestFilling::rich1AsPlainMemo()
{
    Fixture f;
    // Frees the name Rich1, so that after the renaming below the text object is the one object
    // that has it.
    auto report = loadTemplate(u"a4p2.fr3"_s, "Name=\"Rich1\"", "Name=\"RichA\"");
    QVERIFY(report);
    ReportObject *memo = report->findObject(u"Memo2"); // "姓名：[db."name"]"
    QVERIFY(memo && memo->kind == ObjectKind::Memo);
    // The memo is renamed after parsing, so its class is still a plain text object and only its
    // name matches.
    memo->name = u"Rich1"_s;
    const PreparedReport prepared = f.prepare(*report, f.settings(true));
    QCOMPARE(memo->expressionDelimiters, u"[,]"_s);
    bool found = false;
    // value(0) gives an empty page when none was prepared, so the loop finds nothing and the check
    // below fails instead of reading out of range.
    for (const PreparedItem &item : prepared.pages.value(0).items)
        found = found || (item.name == u"Rich1" && item.lines.join(QString()).contains(u"姓名：王芳"_s));
    QVERIFY(found);
    QCOMPARE(report->findObject(u"RichA")->expressionDelimiters, u"[,]"_s);
}

// "Rich1" and "Rich2" print their rich text as it is, brackets included.
void TestFilling::richTextPrintedAsIs()
{
    Fixture f;
    auto report = loadTemplate(u"a4p2.fr3"_s);
    const PreparedReport prepared = f.prepare(*report, f.settings());
    QStringList texts;
    for (const PreparedItem &item : prepared.pages.value(0).items) {
        // The object's name is put in front, so the checks tell which object printed which text.
        if (item.type == PreparedItem::Type::Rich && item.document)
            texts.append(item.name + u':' + item.document->toPlainText());
    }
    QVERIFY2(texts.contains(u"Rich1:所见 [db.\"name\"] 如常"_s), qPrintable(texts.join(u'\n')));
    // The stored value is RTF: its control words are gone from the plain text, while [Page#] is
    // still there and not turned into a page number.
    QVERIFY2(texts.contains(u"Rich2:结论 [Page#]"_s), qPrintable(texts.join(u'\n')));
}

void TestFilling::emptyImagePath()
{
    Fixture f;
    // Six readable files are in the folder, so the empty path is what keeps the pictures out, and
    // the resolver is not even called. The hostname, logo and rich text are filled all the same.
    f.setRow(u"a4p6.fr3"_s, QString());
    f.writePictures({1, 2, 3, 4, 5, 6});
    auto report = loadTemplate(u"a4p6.fr3"_s);
    DataSetFillingRow row(f.data);
    ReportFilling filling(row, f.settings(true));
    filling.beforePrint(*report, nullptr);
    QCOMPARE(f.folderQuestions, 0);
    QCOMPARE(picturesOf(*report), (QList<int>{0, 0, 0, 0, 0, 0}));
    QCOMPARE(report->findObject(u"hostname")->text, kHospital);
    QCOMPARE(report->findObject(u"logo")->picture.size(), QSize(50, 40));
    QCOMPARE(report->findObject(u"Rich1")->expressionDelimiters, u"[]"_s);
    QVERIFY(report->findObject(u"Rich2")->wysiwyg);
}

// Empty logo bytes mean that the fixture's good logo stays in use and the fault is in rpt2.jpg.
void TestFilling::unreadablePictures_data()
{
    QTest::addColumn<QString>("logoName");
    QTest::addColumn<QByteArray>("logoBytes");
    QTest::addColumn<bool>("brokenPicture");
    QTest::addColumn<QString>("errorNames");

    QTest::newRow("report picture not a JPEG") << u"cross.bmp"_s << QByteArray() << true << u"rpt2.jpg"_s;
    QTest::newRow("logo not a bitmap") << u"cross.bmp"_s << QByteArray("not a bitmap") << false << u"cross.bmp"_s;
    QTest::newRow("logo of no image format") << u"cross.txt"_s << QByteArray("BM") << false << u"cross.txt"_s;
}

// A picture that cannot be read is reported once and left out; the rest is prepared.
void TestFilling::unreadablePictures()
{
    QFETCH(QString, logoName);
    QFETCH(QByteArray, logoBytes);
    QFETCH(bool, brokenPicture);
    QFETCH(QString, errorNames);

    Fixture f;
    f.setRow(u"a4p3.fr3"_s, u"D:\\ploxdata\\image\\P001"_s);
    f.writePictures({1, 2, 3});
    if (brokenPicture) {
        // The file object ends with this block, which closes and flushes it before the filling
        // reads the file.
        QFile broken(f.folder() + u"/rpt2.jpg"_s);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Starts with the JPEG marker but has no valid header after it, so checking the first
        // bytes alone would not find the damage.
        broken.write("\xFF\xD8 damaged");
    }
    FillingSettings settings = f.settings();
    if (!logoBytes.isEmpty()) {
        settings.logoFile = f.dir.path() + u'/' + logoName;
        QFile logo(settings.logoFile);
        QVERIFY(logo.open(QIODevice::WriteOnly));
        logo.write(logoBytes);
    }
    auto report = loadTemplate(u"a4p3.fr3"_s);
    const PreparedReport prepared = f.prepare(*report, settings);

    QCOMPARE(prepared.pageCount(), 1);
    // Exactly one message is expected although the filling is called again and again while the
    // page prints. Other kinds of messages are left out of the count.
    const QStringList errors = prepared.errors.filter(u"无法读取图片"_s);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(errorNames), qPrintable(errors.first()));
    // A picture that fails leaves a gap: Picture3 still gets rpt3.jpg.
    QCOMPARE(picturesOf(*report), brokenPicture ? (QList<int>{1, 0, 3, 0, 0, 0}) : (QList<int>{1, 2, 3, 0, 0, 0}));
    QCOMPARE(report->findObject(u"logo")->picture.isNull(), !logoBytes.isEmpty());
    QCOMPARE(report->findObject(u"hostname")->text, kHospital);
}

// A PNG named rpt1.jpg or cross.bmp is read, as stills are, by its content.
void TestFilling::picturesReadByContent()
{
    Fixture f;
    f.setRow(u"a4p2.fr3"_s, u"D:\\ploxdata\\image\\P001"_s);
    // The width of 101 makes picturesOf count it as picture 1.
    QImage png(101, 75, QImage::Format_RGB32);
    png.fill(Qt::green);
    QVERIFY(png.save(f.folder() + u"/rpt1.jpg"_s, "PNG"));
    QImage logo(50, 40, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QVERIFY(logo.save(f.logoFile(), "PNG"));
    auto report = loadTemplate(u"a4p2.fr3"_s);
    const PreparedReport prepared = f.prepare(*report, f.settings());
    QVERIFY2(prepared.errors.filter(u"无法读取图片"_s).isEmpty(), qPrintable(prepared.errors.join(u'\n')));
    QCOMPARE(picturesOf(*report), (QList<int>{1, 0, 0, 0, 0, 0}));
    QCOMPARE(report->findObject(u"logo")->picture.size(), QSize(50, 40));
    // The new logo has the same size as the fixture's red one, so the blue pixel is what proves
    // that this file was read.
    QCOMPARE(report->findObject(u"logo")->picture.image().pixelColor(5, 5), QColor(Qt::blue));
}

void TestFilling::badPictureFiles_data()
{
    QTest::addColumn<QString>("file"); // rpt2.jpg or the logo
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // a part of the message after the file
    QTest::newRow("empty picture") << u"rpt2.jpg"_s << u"empty"_s << u"文件是空的"_s;
    QTest::newRow("truncated picture") << u"rpt2.jpg"_s << u"truncated"_s << QString();
    QTest::newRow("picture not an image") << u"rpt2.jpg"_s << u"text"_s << QString();
    QTest::newRow("picture claiming 60000 x 60000") << u"rpt2.jpg"_s << u"huge"_s << u"60000 × 60000"_s;
    // Opening a pipe for reading waits until somebody writes to it, so the kind of file has to be
    // found out before it is opened.
    QTest::newRow("picture that is a fifo") << u"rpt2.jpg"_s << u"fifo"_s << u"是管道"_s;
    QTest::newRow("picture that is a folder") << u"rpt2.jpg"_s << u"folder"_s << u"是文件夹"_s;
    QTest::newRow("logo that is a fifo") << u"logo"_s << u"fifo"_s << u"是管道"_s;
    // The message must name a device, so the link is followed to its target. Reading /dev/zero
    // would not come to an end.
    QTest::newRow("logo linked to /dev/zero") << u"logo"_s << u"device"_s << u"是设备"_s;
}

// Each bad file ends in one message naming it; the other pictures, the logo
// and the rest of the report are prepared.
void TestFilling::badPictureFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Fixture f;
    f.setRow(u"a4p3.fr3"_s, u"D:\\ploxdata\\image\\P001"_s);
    f.writePictures({1, 3});
    const bool logo = file == u"logo";
    const QString path = logo ? f.logoFile() : f.folder() + u'/' + file;
    // The logo already exists, and neither a pipe, a link nor a folder can be made over it. For
    // rpt2.jpg there is nothing to remove, because only pictures 1 and 3 were written.
    QFile::remove(path);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 48, QImage::Format_RGB32).save(&buffer, "JPEG");
    }
    if (kind == u"empty" || kind == u"truncated" || kind == u"text" || kind == u"huge") {
        QByteArray bytes = kind == u"truncated" ? jpeg.left(40) : kind == u"text" ? QByteArray("not an image") : jpeg;
        // After the two marker bytes come two of length and one of precision, so the height and
        // the width start at offset 5, two bytes each with the high byte first: 0xEA60 is 60000.
        if (kind == u"huge") // the frame header claims 60000 x 60000 pixels
            bytes.replace(bytes.indexOf("\xFF\xC0") + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
        if (kind == u"empty")
            bytes.clear();
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    } else if (kind == u"fifo") {
        // The system call takes bytes, so the path, which has Chinese characters in it, is
        // converted to the file system's encoding first.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == u"device") {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    auto report = loadTemplate(u"a4p3.fr3"_s);
    const PreparedReport prepared = f.prepare(*report, f.settings());
    QCOMPARE(prepared.pageCount(), 1);
    const QStringList errors = prepared.errors.filter(u"无法读取图片"_s);
    QCOMPARE(errors.size(), 1);
    // The message has to start with the full path in the platform's form, followed by the reason.
    QVERIFY2(errors.first().startsWith(u"无法读取图片“%1”："_s.arg(QDir::toNativeSeparators(path))),
             qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
    QCOMPARE(picturesOf(*report), (QList<int>{1, 0, 3, 0, 0, 0}));
    QCOMPARE(report->findObject(u"logo")->picture.isNull(), logo);
    QCOMPARE(report->findObject(u"hostname")->text, kHospital);
}

// The logo setting left empty names the backup set's own folder: no logo is
// drawn and nothing is said, as for a missing logo; so for a folder named as the logo.
void TestFilling::logoFolderMeansNoLogo_data()
{
    // A folder in the logo's place is silent, while badPictureFiles expects a message for a folder
    // in the place of a report picture.
    QTest::addColumn<bool>("setFolder");
    QTest::newRow("the setting empty: the set's folder") << true;
    QTest::newRow("a folder named as the logo") << false;
}

void TestFilling::logoFolderMeansNoLogo()
{
    QFETCH(bool, setFolder);
    Fixture f;
    f.setRow(u"a4p3.fr3"_s, u"D:\\ploxdata\\image\\P001"_s);
    f.writePictures({1, 3});
    FillingSettings settings = f.settings();
    if (setFolder) {
        // The trailing slash makes the setting name the temporary folder itself; the logo file in
        // it must not be picked up.
        settings.logoFile = f.dir.path() + u'/';
    } else {
        QVERIFY(QFile::remove(f.logoFile()));
        QVERIFY(QDir().mkpath(f.logoFile()));
    }
    auto report = loadTemplate(u"a4p3.fr3"_s);
    const PreparedReport prepared = f.prepare(*report, settings);
    QCOMPARE(prepared.pageCount(), 1);
    QVERIFY2(prepared.errors.isEmpty(), qPrintable(prepared.errors.join(u'\n')));
    QVERIFY(report->findObject(u"logo")->picture.isNull());
    QCOMPARE(picturesOf(*report), (QList<int>{1, 0, 3, 0, 0, 0}));
}

void TestFilling::folderAskedOncePerPreparation()
{
    Fixture f;
    f.setRow(u"a4p6.fr3"_s, u"D:\\ploxdata\\image\\P001"_s);
    f.writePictures({1, 2, 3, 4, 5, 6});
    auto report = loadTemplate(u"a4p6.fr3"_s);
    // The report is laid out twice in one preparation, so the callback comes more often, and the
    // folder must still be asked for once.
    report->options.doublePass = true;
    DataSetFillingRow row(f.data);
    ReportFilling filling(row, f.settings());
    int calls = 0;
    for (int preparation = 1; preparation <= 2; ++preparation) {
        Preparer preparer(*report, &f.data);
        // Tells the filling that a new preparation starts, so it asks for the folder again. It is
        // called by hand because the test sets its own callback, to count the calls, instead of
        // using attach().
        filling.beginPreparation();
        preparer.setBeforePrint([&](const QString &) {
            ++calls;
            filling.beforePrint(preparer.report(), nullptr);
        });
        QCOMPARE(preparer.prepare().pageCount(), 1);
        // One question after the first preparation, two after the second.
        QCOMPARE(f.folderQuestions, preparation);
    }
    // Counted over both preparations. Many calls show that the filling itself limits the
    // questions, not a callback that fires once.
    QVERIFY2(calls > 20, qPrintable(QString::number(calls)));
    QCOMPARE(picturesOf(*report), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// Nothing is done before the first band prints: a report that prints nothing
// leaves the export name as it was and asks nothing.
void TestFilling::nothingPrintedNothingDone()
{
    Fixture f;
    QString error;
    // A page without any band, so nothing is printed and the callback has no occasion to run.
    auto report = TemplateReader::read(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\">\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\"/>\n</TfrxReport>\n",
        &error);
    QVERIFY2(report, qPrintable(error));
    DataSetFillingRow row(f.data);
    ReportFilling filling(row, f.settings());
    Preparer preparer(*report, &f.data);
    filling.attach(preparer);
    preparer.prepare();
    QVERIFY(!filling.hasRun());
    QVERIFY(filling.exportFileName().isEmpty());
    QCOMPARE(f.folderQuestions, 0);
}

// Where nobody can be asked for the images root, its absence ends the preparation.
void TestFilling::folderFailureEndsPreparation()
{
    Fixture f;
    auto report = loadTemplate(u"a4p2.fr3"_s);
    DataSetFillingRow row(f.data);
    FillingSettings settings = f.settings();
    // The return type is written out because a body that only throws would otherwise give a lambda
    // returning void.
    settings.resolveImageFolder = [](const QString &) -> QString {
        throw zedirezov::Failure(u"找不到病人图像文件夹"_s);
    };
    ReportFilling filling(row, settings);
    Preparer preparer(*report, &f.data);
    filling.attach(preparer);
    const PreparedReport prepared = preparer.prepare();
    // The exception does not leave prepare(): its text ends up among the prepared report's errors.
    QVERIFY(prepared.errors.contains(u"找不到病人图像文件夹"_s));
    // The export name is set before the folder is asked for, so it is there although the filling
    // stopped at the folder.
    QCOMPARE(filling.exportFileName(), u"2009-12-31王芳"_s);
}

// Creates the application object, which laying out text needs, and runs the slots. The class is
// declared in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestFilling)
#include "tst_reportfilling.moc"
