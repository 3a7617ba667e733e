/*
 * Exports prepared reports to PDF, TIFF, RTF, BMP, JPEG and HTML and reads the results back,
 * mostly with outside programs (poppler, tiffinfo, LibreOffice, Chromium) and for the images with
 * Qt. initTestCase builds the six-picture demo report once; the later tests share it through
 * m_report and write into one temporary folder, so they keep their file names apart. The tests of
 * format names, page ranges and file names need no report. The last tests make an export fail,
 * stop or overwrite, and check what is left on the disc.
 */
#include "preparetools.h"
#include "readertools.h"
#include "report/export/filenames.h"
#include "report/export/reportexporter.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// The path is compiled in, so the test needs the source tree at the place where it was built.
const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");

// A4 at a resolution, as the page renderer rounds it.
QSize a4At(int dpi)
{
    // Millimetres divided by 25.4 are inches, and toSize() rounds each side: 96 dpi gives 794 x
    // 1123, 100 dpi 827 x 1169 and 200 dpi 1654 x 2339.
    return (QSizeF(210, 297) * (dpi / 25.4)).toSize();
}

// A photograph-like picture (shading with grain) as the workstation's JPEG file holds it.
QByteArray examinationPicture(int k, QSize size = QSize(640, 480))
{
    // The number k shifts brightness and green, so that the six pictures differ from one another.
    // At k = 1 the pixel (0, 0) has g = 30 and becomes (30, 35, 225). Green peaks at 127 + 20k,
    // which is 247 for k = 6; a k above 6 could leave the range of a byte.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds because Format_RGB32 stores one 32-bit QRgb a pixel.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = (x * 200 / size.width() + y * 55 / size.height() + k * 30 + (x * 7 + y * 13) % 17) % 256;
            line[x] = qRgb(g, g / 2 + k * 20, 255 - g);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so these bytes, not the pixels drawn above, are what a later comparison has
    // to use.
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

// A picture view filled as the viewer fills it: the picture and the file it was read from.
void fillPicture(ReportTemplate &report, int k, const QByteArray &jpeg)
{
    // The template must have a view of this name, since the result is used without a check. Both
    // forms are handed over: the decoded image and the file's own bytes, which pdfPictures expects
    // to find unchanged in the PDF.
    report.findObject(u"Picture%1"_s.arg(k))->setPicture(QImage::fromData(jpeg, "JPEG"), jpeg);
}

// The six-picture A4 demo report of a patient whose findings run over two pages.
PreparedReport demoReport(const QList<QByteArray> &pictures = {})
{
    // Pictures missing from the list are generated, so an empty list gives six generated ones and
    // a shorter list is filled up from its end.
    QString error;
    auto report = TemplateReader::load(kTemplates + u"/a4p6.fr3"_s, &error);
    // The checks of Qt Test return without a value and cannot stand in a function that returns a
    // report, so a template that does not load ends the whole run.
    if (!report)
        qFatal("%s", qPrintable(error));
    MapDataProvider data;
    // Every column the demo templates print, empty unless set below.
    for (const char *column : {"sex", "age", "ageunit", "csid", "songjianpart", "patientsource", "bednum", "zhuyuannum",
                               "menzhennum", "shenqingdoc", "jianchapart", "linchuanzhenduan", "jianyi", "jianchadoc",
                               "baogaodoc", "shenhedoc", "baogaoriqi"})
        data.setValue(u"db"_s, QString::fromLatin1(column), QString());
    // This replaces the empty string set in the loop, with a date value instead of a text.
    data.setValue(u"db"_s, u"baogaoriqi"_s, QDateTime(QDate(2009, 12, 31), QTime(0, 0)));
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    data.setValue(u"db"_s, u"sex"_s, u"女"_s);
    data.setValue(u"db"_s, u"jianchapart"_s, u"肝胆胰脾"_s);
    // Sixty numbered paragraphs push the findings past the first page. The numbers let the rtf and
    // html tests look for paragraph 1 and paragraph 60, so that text lost at either end is
    // noticed.
    QString findings;
    for (int i = 1; i <= 60; ++i)
        findings += u"第%1段：肝脏大小形态正常，包膜光滑，实质回声均匀。\\par "_s.arg(i);
    // The field holds RTF source, not plain text: the paragraphs end in \par and need the
    // surrounding group with its header.
    data.setValue(u"db"_s, u"jinchasuojian"_s, QString(u"{\\rtf1\\ansi "_s + findings + u"}"_s));
    data.setValue(u"db"_s, u"jianchajielun"_s, u"肝胆未见明显异常"_s);
    data.setValue(u"db"_s, u"jianyi"_s, u"定期复查"_s);
    report->findObject(u"hostname"_s)->setText(u"示范市第一人民医院"_s);
    // The list counts from 0 and the views from 1, hence k - 1.
    for (int k = 1; k <= 6; ++k)
        fillPicture(*report, k, k <= pictures.size() ? pictures[k - 1] : examinationPicture(k));
    return Preparer(*report, &data).prepare();
}

// features.fr3: every kind of object the engine draws, on one page.
PreparedReport featuresReport()
{
    auto report = loadData("features.fr3");
    if (!report)
        qFatal("features.fr3 did not load");
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    data.setValue(u"db"_s, u"findings"_s, u"肝脏大小正常"_s);
    return Preparer(*report, &data).prepare();
}

// The title and author every export of the demo report is given.
ExportOptions reportOptions()
{
    // The pdf test finds both values again in pdfinfo's output, and the html test finds the title
    // in the document's title element.
    ExportOptions options;
    options.title = u"2009-12-31王芳"_s;
    options.author = u"示范市第一人民医院"_s;
    return options;
}

// The rows of an export read back by another program: the texts it must find
// and the pictures it must hold, for the demo report and for features.fr3.
void addReportRows(const QStringList &demoTexts, const QStringList &featuresTexts)
{
    // The texts differ between callers because the readers give blanks back differently, while the
    // number of pictures belongs to the report and is the same for RTF and HTML.
    QTest::addColumn<QString>("templateName"); // empty: the six-picture demo report
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("pictures");
    QTest::newRow("six-picture demo over two pages") << QString() << demoTexts << 6;
    QTest::newRow("every kind of object") << u"features.fr3"_s << featuresTexts << 3;
}

// Hidden entries and folders are listed too, so that a leftover temporary file is seen whatever
// its name. A folder that does not exist also gives an empty list, so a test that expects nothing
// must first make sure the folder is there.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and runs a
// test once for each row made by the slot of the same name ending in _data. The helpers further
// down are not slots and so are not run as tests.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatNames_data();
    void formatNames();
    void extensions();
    void pageRange_data();
    void pageRange();
    void safeBaseName_data();
    void safeBaseName();

    void pdf();
    void pdfPageSelection();
    void pdfPictures();
    void tiff_data();
    void tiff();
    void images_data();
    void images();
    void rtf_data();
    void rtf();
    void html_data();
    void html();
    void unwritableTarget_data();
    void unwritableTarget();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void existingFileReplaced();
    void fullDisc_data();
    void fullDisc();

private:
    PreparedReport reportFor(const QString &templateName) const;
    QString rowFolder(const QString &format) const;

    // Deleted with its contents when the test object goes, unless initTestCase turns that off.
    QTemporaryDir m_dir;
    // Filled by initTestCase and from then on read by the tests, so a test must not change it.
    PreparedReport m_report;
};

// The demo report, or the template named by a row.
PreparedReport TestExport::reportFor(const QString &templateName) const
{
    // Any name that is not empty gives features.fr3; the name itself is not used for loading. A
    // row for another template needs a case of its own here.
    return templateName.isEmpty() ? m_report : featuresReport();
}

// A folder of its own for the current row; empty when it could not be made.
QString TestExport::rowFolder(const QString &format) const
{
    // The row's tag becomes part of the name with its blanks as dashes, for example
    // rtf-six-picture-demo-over-two-pages. Tags must therefore stay usable as folder names.
    const QString folder = m_dir.filePath(format + u'-'
                                          + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    return QDir().mkpath(folder) ? folder : QString();
}

// When a check in here fails, Qt Test runs none of the other tests, so they can rely on a report
// prepared without errors.
void TestExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Being set is enough, even to an empty value. The rtf test asks autoRemove() later and then
    // writes a PDF beside its own file for comparison.
    if (qEnvironmentVariableIsSet("ZEDIREZOV_KEEP_EXPORTS")) { // to look at what was written
        m_dir.setAutoRemove(false);
        qInfo("exports are kept in %s", qPrintable(m_dir.path()));
    }
    m_report = demoReport();
    QCOMPARE(m_report.errors, QStringList());
    // Several tests lean on a second page: pdfPageSelection exports it, images expects a numbered
    // file and cancelLeavesNothing stops at the second call. The page texts in the rtf and html
    // rows even expect exactly two.
    QVERIFY2(m_report.pageCount() >= 2, "the findings must run over more than one page");
}

// The rows fix that case does not matter and that some formats have a second name, such as tif for
// tiff and word for rtf.
void TestExport::formatNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format"); // -1 = none
    QTest::newRow("pdf") << u"pdf"_s << int(ExportFormat::Pdf);
    QTest::newRow("PDF upper case") << u"PDF"_s << int(ExportFormat::Pdf);
    QTest::newRow("tiff") << u"tiff"_s << int(ExportFormat::Tiff);
    QTest::newRow("tif") << u"Tif"_s << int(ExportFormat::Tiff);
    QTest::newRow("rtf") << u"rtf"_s << int(ExportFormat::Rtf);
    QTest::newRow("word, the toolbar's caption") << u"WORD"_s << int(ExportFormat::Rtf);
    QTest::newRow("bmp") << u"bmp"_s << int(ExportFormat::Bmp);
    QTest::newRow("jpeg") << u"jpeg"_s << int(ExportFormat::Jpeg);
    QTest::newRow("jpg") << u"JPG"_s << int(ExportFormat::Jpeg);
    QTest::newRow("html") << u"html"_s << int(ExportFormat::Html);
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("unknown") << u"docx"_s << -1;
    // The dot is not stripped, so a caller holding a file suffix has to pass it without the dot.
    QTest::newRow("with a dot") << u".pdf"_s << -1;
}

void TestExport::formatNames()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const std::optional<ExportFormat> found = formatFromName(name);
    // The missing value becomes -1, which no row uses for a real format, so one comparison serves
    // both outcomes.
    QCOMPARE(found ? int(*found) : -1, format);
}

void TestExport::extensions()
{
    // Of the formats with two spellings, the short one is the extension: tif and jpg. Other tests
    // build their file names from it.
    const QList<std::pair<ExportFormat, QString>> expected{
        {ExportFormat::Pdf, u"pdf"_s}, {ExportFormat::Tiff, u"tif"_s}, {ExportFormat::Rtf, u"rtf"_s},
        {ExportFormat::Bmp, u"bmp"_s}, {ExportFormat::Jpeg, u"jpg"_s}, {ExportFormat::Html, u"html"_s}};
    for (const auto &[format, extension] : expected) {
        QCOMPARE(formatExtension(format), extension);
        QCOMPARE(formatFromName(extension), format); // the extension names its format again
    }
}

// The text counts pages from 1 and the result from 0: "1,3-5" of 6 pages gives 0, 2, 3, 4. A
// refused text gives an empty list and a message, with one wording for pages past the end and
// another for text that is no range.
void TestExport::pageRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QString>("error"); // a part of the message; empty = none
    QTest::newRow("empty is every page") << QString() << 3 << QList<int>{0, 1, 2} << QString();
    QTest::newRow("blanks are every page") << u"  "_s << 2 << QList<int>{0, 1} << QString();
    QTest::newRow("one page") << u"2"_s << 3 << QList<int>{1} << QString();
    QTest::newRow("list and range") << u"1,3-5"_s << 6 << QList<int>{0, 2, 3, 4} << QString();
    QTest::newRow("blanks around") << u" 1 , 3 - 4 "_s << 5 << QList<int>{0, 2, 3} << QString();
    // Leaving out the end means the last page, here 4, so the pages are 2 to 4. Leaving out the
    // start is refused, as the row "negative" shows.
    QTest::newRow("open range runs to the end") << u"2-"_s << 4 << QList<int>{1, 2, 3} << QString();
    QTest::newRow("in order, each once") << u"3,1,1-2"_s << 3 << QList<int>{0, 1, 2} << QString();
    QTest::newRow("Chinese comma") << u"1，3"_s << 3 << QList<int>{0, 2} << QString();
    QTest::newRow("last page") << u"7"_s << 7 << QList<int>{6} << QString();
    // One bad part refuses the whole text: page 1 exists, yet the list is empty.
    QTest::newRow("page past the end") << u"1,8"_s << 7 << QList<int>{} << u"页码超出范围: 8"_s;
    // A range that starts inside the report is not cut at the last page either; the message
    // repeats it as it was typed.
    QTest::newRow("range past the end") << u"5-9"_s << 7 << QList<int>{} << u"页码超出范围: 5-9"_s;
    QTest::newRow("page zero") << u"0"_s << 3 << QList<int>{} << u"页码范围无效: 0"_s;
    QTest::newRow("backwards range") << u"3-1"_s << 3 << QList<int>{} << u"页码范围无效: 3-1"_s;
    QTest::newRow("letters") << u"1,a"_s << 3 << QList<int>{} << u"页码范围无效: a"_s;
    QTest::newRow("negative") << u"-2"_s << 3 << QList<int>{} << u"页码范围无效: -2"_s;
    // Here the expected text ends without a part, because pageRange compares the beginning of the
    // message only.
    QTest::newRow("only commas") << u",,"_s << 3 << QList<int>{} << u"页码范围无效"_s;
}

void TestExport::pageRange()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(QList<int>, pages);
    QFETCH(QString, error);
    QString problem;
    // On success the message must stay empty, so a caller can tell a refusal by the message.
    QCOMPARE(parsePageRange(text, pageCount, &problem), pages);
    if (error.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.startsWith(error), qPrintable(problem));
}

// A forbidden character is replaced by one underscore, so the length stays the same and the rest
// of the name stays readable.
void TestExport::safeBaseName_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << u"2009-12-31王芳"_s << u"2009-12-31王芳"_s;
    // Only the slashes change. The dots between them may stay, because without a separator they no
    // longer lead to a parent folder.
    QTest::newRow("a name climbing out of its folder") << u"/../../x"_s << u"_.._.._x"_s;
    QTest::newRow("control characters") << u"a\tb\nc\u007f"_s << u"a_b_c_"_s;
    // The _s literal knows its length, so the NUL reaches the function as a character and does not
    // end the string.
    QTest::newRow("NUL") << QString(u"a\0b"_s) << u"a_b"_s;
    // An empty name, "." and ".." cannot name a file, so an underscore stands for the empty name
    // and for each dot.
    QTest::newRow("empty") << QString() << u"_"_s;
    QTest::newRow("dot") << u"."_s << u"_"_s;
    QTest::newRow("two dots") << u".."_s << u"__"_s;
    QTest::newRow("three dots are a name") << u"..."_s << u"..."_s;
    // Windows keeps these names for devices, with or without an extension and in any case. They
    // get an underscore in front on every platform, as these rows stand outside the #ifdef.
    QTest::newRow("CON") << u"CON"_s << u"_CON"_s;
    QTest::newRow("nul in lower case") << u"nul"_s << u"_nul"_s;
    QTest::newRow("COM1 with an extension") << u"com1.txt"_s << u"_com1.txt"_s;
    QTest::newRow("LPT9") << u"LPT9"_s << u"_LPT9"_s;
    // The blank before the dot does not hide the device name: "Aux " still counts as AUX, and the
    // blank itself is kept.
    QTest::newRow("AUX with a blank before the dot") << u"Aux .x"_s << u"_Aux .x"_s;
    QTest::newRow("COM0 is no device") << u"COM0"_s << u"COM0"_s;
    QTest::newRow("CONSOLE is no device") << u"CONSOLE"_s << u"CONSOLE"_s;
    QTest::newRow("a name ending in a device") << u"王芳CON"_s << u"王芳CON"_s;
#ifdef Q_OS_WIN
    QTest::newRow("Windows' reserved characters") << u"a\\b:c*d?e\"f<g>h|i"_s << u"a_b_c_d_e_f_g_h_i"_s;
#else
    // The slash row above applies on both platforms, whereas the backslash and the others are
    // replaced on Windows only.
    QTest::newRow("Windows' characters are allowed here") << u"a\\b:c*d?e"_s << u"a\\b:c*d?e"_s;
#endif
}

void TestExport::safeBaseName()
{
    QFETCH(QString, suggested);
    QFETCH(QString, safe);
    QCOMPARE(safeFileBaseName(suggested), safe);
}

void TestExport::pdf()
{
    if (!haveTool("pdftotext") || !haveTool("pdfinfo") || !haveTool("pdffonts"))
        READER_ABSENT("poppler-utils are not installed");
    const QString path = m_dir.filePath(u"2009-12-31王芳.pdf"_s);
    const ExportOptions options = reportOptions();
    QList<int> progress;
    // A callback that returns false cancels the export, so a wrong total shows as a failed result
    // just below.
    const ExportResult result = exportReport(m_report, ExportFormat::Pdf, path, options, [&](int done, int total) {
        progress.append(done);
        return total == m_report.pageCount();
    });
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.files, QStringList{path});
    // The count reported is of finished pages, so it starts at 1 and ends at the page count.
    QList<int> expected;
    for (int i = 1; i <= m_report.pageCount(); ++i)
        expected.append(i);
    QCOMPARE(progress, expected);

    const QString info = runTool(u"pdfinfo"_s, {path});
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(m_report.pageCount()))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Title:\\s+2009-12-31王芳\\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Author:\\s+示范市第一人民医院\\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Creator:\\s+zedirezov\\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Producer:\\s+zedirezov\\n"_s)), qPrintable(info));
    QVERIFY2(!info.contains(u"Qt"_s), qPrintable(info)); // no other product in the metadata
    // A4 is 595.28 x 841.89 points, and the pattern accepts the height as 841 or 842, with or
    // without decimals.
    QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"_s)),
             qPrintable(info));
    const QString text = runTool(u"pdftotext"_s, {path, u"-"_s});
    for (const QString &expectedText : {u"超声检查报告单"_s, u"姓名：王芳"_s, u"第60段"_s, u"第 2 页"_s})
        QVERIFY2(text.contains(expectedText), qPrintable(expectedText));
    // The first two lines of pdffonts are the column titles and a rule, so mid(2) leaves one line
    // a font.
    const QStringList fonts = runTool(u"pdffonts"_s, {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    // A line ends with the columns embedded, subset and unicode and the two numbers of the object.
    // Anchoring at the end makes the first yes the embedded column, whatever the font's name
    // holds.
    for (const QString &line : fonts) // every font embedded
        QVERIFY2(line.contains(QRegularExpression(u"\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s)),
                 qPrintable(line));
}

void TestExport::pdfPageSelection()
{
    if (!haveTool("pdftotext") || !haveTool("pdfinfo"))
        READER_ABSENT("poppler-utils are not installed");
    const QString path = m_dir.filePath(u"second.pdf"_s);
    ExportOptions options;
    // Page indexes count from 0, so this is the second page.
    options.pages = {1};
    const ExportResult result = exportReport(m_report, ExportFormat::Pdf, path, options);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY(runTool(u"pdfinfo"_s, {path}).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    QVERIFY(runTool(u"pdftotext"_s, {path, u"-"_s}).contains(u"第 2 页"_s));

    // The count is one past the last index. The export has to refuse it with an error that names
    // the file, and must not leave an empty PDF.
    options.pages = {m_report.pageCount()};
    const ExportResult beyond = exportReport(m_report, ExportFormat::Pdf, m_dir.filePath(u"beyond.pdf"_s), options);
    QVERIFY(!beyond.ok());
    QVERIFY2(beyond.error.contains(u"beyond.pdf"_s), qPrintable(beyond.error));
    QVERIFY(!QFile::exists(m_dir.filePath(u"beyond.pdf"_s)));
}

void TestExport::pdfPictures()
{
    if (!haveTool("pdfimages"))
        READER_ABSENT("poppler-utils are not installed");
    // The workstation's files go into the PDF as they are; a picture far finer than the page
    // needs (3000 x 2250 printed 60 mm wide) is embedded at 300 dpi of its printed size.
    QList<QByteArray> files;
    // The sixth picture alone is oversized, so one report covers both the copied files and the
    // reduced picture.
    for (int k = 1; k <= 6; ++k)
        files.append(examinationPicture(k, k == 6 ? QSize(3000, 2250) : QSize(640, 480)));
    const PreparedReport report = demoReport(files);
    const QString folder = m_dir.filePath(u"pdf-pictures"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/pictures.pdf"_s;
    const ExportResult result = exportReport(report, ExportFormat::Pdf, path);
    QVERIFY2(result.ok(), qPrintable(result.error));

    const QStringList list = runTool(u"pdfimages"_s, {u"-list"_s, path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(list.size(), 6);
    for (const QString &line : list)
        QVERIFY2(line.contains(QRegularExpression(u"\\sjpeg\\s"_s)), qPrintable(line));
    // The numbers after the type are width and height. 60 mm at 300 dpi is 60 / 25.4 * 300 = 709
    // pixels, and at 4:3 the height is about 531.
    QVERIFY2(list[5].contains(QRegularExpression(u"image\\s+7\\d\\d\\s+5\\d\\d\\s"_s)), qPrintable(list[5]));
    // With -j, pdfimages writes JPEG data out as it stands in the PDF instead of decoding it,
    // which makes the comparison of bytes below possible.
    runTool(u"pdfimages"_s, {u"-j"_s, path, folder + u"/image"_s});
    for (int k = 0; k < 5; ++k) {
        // pdfimages numbers its files from 0 with three digits: image-000.jpg is the first
        // picture.
        QFile extracted(folder + u"/image-%1.jpg"_s.arg(k, 3, 10, QChar(u'0')));
        QVERIFY2(extracted.open(QIODevice::ReadOnly), qPrintable(extracted.fileName()));
        QVERIFY2(extracted.readAll() == files[k], "the picture is not the file as it was read");
    }
    const QImage finest(folder + u"/image-005.jpg"_s);
    QVERIFY(!finest.isNull());
    const PreparedItem *sixth = findItem(report, u"Picture6"_s).item;
    QVERIFY(sixth);
    // The target is measured in page pixels, 96 to the inch, so times 300 / 96 gives the embedded
    // width. The margin of 1.5 pixels leaves room for rounding.
    QVERIFY2(qAbs(finest.width() - pictureTarget(*sixth).width() * 300 / 96) < 1.5,
             qPrintable(QString::number(finest.width())));
}

// A dpi of 0 asks for the format's own default, which is 200 for TIFF.
void TestExport::tiff_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<int>("writtenDpi");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("default: 200 dpi, compressed") << 0 << true << 200 << u"LZW"_s;
    QTest::newRow("100 dpi, not compressed") << 100 << false << 100 << u"None"_s;
}

void TestExport::tiff()
{
    QFETCH(int, dpi);
    QFETCH(bool, compress);
    QFETCH(int, writtenDpi);
    QFETCH(QString, scheme);
    if (!haveTool("tiffinfo"))
        READER_ABSENT("tiffinfo (libtiff-tools) is not installed");
    // The resolution is part of the name, so the two rows write separate files.
    const QString path = m_dir.filePath(u"王芳-%1.tif"_s.arg(writtenDpi));
    ExportOptions options;
    options.dpi = dpi;
    options.compress = compress;
    options.title = u"2009-12-31王芳"_s;
    int calls = 0;
    const ExportResult result = exportReport(m_report, ExportFormat::Tiff, path, options, [&](int, int) {
        ++calls;
        return true;
    });
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.files, QStringList{path});
    QCOMPARE(calls, m_report.pageCount());

    const QString info = runTool(u"tiffinfo"_s, {path});
    // All pages go into one file, where each has a directory of its own; the properties below are
    // therefore counted once a page.
    QCOMPARE(info.count(u"TIFF Directory at offset"_s), m_report.pageCount());
    const QSize size = a4At(writtenDpi);
    QCOMPARE(info.count(u"Image Width: %1 Image Length: %2"_s.arg(size.width()).arg(size.height())),
             m_report.pageCount());
    QCOMPARE(info.count(u"Resolution: %1, %1 pixels/inch"_s.arg(writtenDpi)), m_report.pageCount());
    QCOMPARE(info.count(u"Compression Scheme: %1"_s.arg(scheme)), m_report.pageCount());
    QVERIFY2(info.contains(u"Page Number: 0-%1"_s.arg(m_report.pageCount())), qPrintable(info)); // from 0
    QVERIFY2(info.contains(u"Software: zedirezov"_s), qPrintable(info));
    // Raw pixels take 3 bytes each, and the limit is a quarter of that: for two pages of 1654 x
    // 2339 about 5.8 million bytes.
    if (compress) // white paper with a few pictures: far below the raw pixels
        QVERIFY(QFileInfo(path).size() < qint64(size.width()) * size.height() * 3 * m_report.pageCount() / 4);
}

// The default here is 96 dpi, unlike the 200 of TIFF.
void TestExport::images_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("writtenDpi");
    QTest::newRow("jpeg at the default 96 dpi") << int(ExportFormat::Jpeg) << 0 << 96;
    QTest::newRow("bmp at the default 96 dpi") << int(ExportFormat::Bmp) << 0 << 96;
    QTest::newRow("jpeg at 150 dpi") << int(ExportFormat::Jpeg) << 150 << 150;
}

void TestExport::images()
{
    QFETCH(int, format);
    QFETCH(int, dpi);
    QFETCH(int, writtenDpi);
    const QString extension = formatExtension(ExportFormat(format));
    // A folder for each row lets the listing below prove that the export wrote these files and
    // nothing else.
    const QString folder = m_dir.filePath(u"images-%1-%2"_s.arg(extension).arg(writtenDpi));
    QVERIFY(QDir().mkpath(folder));
    ExportOptions options;
    options.dpi = dpi;
    // The dots inside the base name check that the page number goes before the last dot and that
    // nothing after the first one is lost.
    const QString target = folder + u"/2009.12.31王芳."_s + extension;
    const ExportResult result = exportReport(m_report, ExportFormat(format), target, options);
    QVERIFY2(result.ok(), qPrintable(result.error));

    // The first page keeps the name that was asked for; only the following pages get -2, -3 and so
    // on.
    QStringList expected{u"2009.12.31王芳."_s + extension};
    for (int page = 2; page <= m_report.pageCount(); ++page)
        expected.append(u"2009.12.31王芳-%1."_s.arg(page) + extension);
    QStringList paths;
    for (const QString &name : expected)
        paths.append(folder + u'/' + name);
    QCOMPARE(result.files, paths);
    // The result lists files in page order, but a listing by name puts "-" before ".", so page 2
    // comes ahead of page 1. Hence the sorted copy.
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(filesIn(folder), sorted);
    for (const QString &path : paths) {
        QImageReader reader(path);
        QCOMPARE(reader.format(), extension == u"jpg" ? QByteArray("jpeg") : QByteArray("bmp"));
        QCOMPARE(reader.size(), a4At(writtenDpi));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // The files store dots per metre, and 0.0254 turns them back into dots per inch: 3780
        // gives 96.01, rounded to 96.
        QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), writtenDpi); // JPEG keeps whole dots per inch
        QCOMPARE(qRound(image.dotsPerMeterY() * 0.0254), writtenDpi);
    }
}

void TestExport::rtf_data()
{
    // These texts are written without blanks, since rtf() removes all blanks from what it compares
    // them with.
    addReportRows({u"示范市第一人民医院"_s, u"超声检查报告单"_s, u"姓名：王芳"_s, u"第1段：肝脏大小形态正常"_s,
                   u"第60段"_s, u"肝胆未见明显异常"_s, u"第1页共2页"_s, u"第2页共2页"_s},
                  {u"超声检查报告单"_s, u"姓名：王芳"_s, u"页眉第一医院"_s, u"备注：肝脏大小正常"_s, u"第1页共1页"_s,
                   u"页面上的字"_s, u"报告结束"_s});
}

void TestExport::rtf()
{
    QFETCH(QString, templateName);
    QFETCH(QStringList, texts);
    QFETCH(int, pictures);
    const QString office = QStandardPaths::findExecutable(u"soffice"_s);
    if (office.isEmpty() || !haveTool("pdftotext") || !haveTool("pdfinfo") || !haveTool("pdfimages"))
        READER_ABSENT("LibreOffice (libreoffice-writer-nogui) or poppler-utils are not installed");
    const PreparedReport report = reportFor(templateName);
    const QString folder = rowFolder(u"rtf"_s);
    QVERIFY(!folder.isEmpty());
    const QString path = folder + u"/2009-12-31王芳.rtf"_s;
    const ExportOptions options = reportOptions();
    const ExportResult result = exportReport(report, ExportFormat::Rtf, path, options);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.files, QStringList{path});
    if (!m_dir.autoRemove()) // kept to be looked at: the PDF of the same report beside it
        exportReport(report, ExportFormat::Pdf, folder + u"/reference.pdf"_s, options);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // RTF measures in twips, 1440 to the inch: 210 mm is 11906 and 297 mm is 16838.
    QVERIFY(rtf.contains("\\paperw11906\\paperh16838")); // A4
    // A picture may be stored as JPEG or as PNG, so the sum of both has to match.
    QCOMPARE(rtf.count("\\jpegblip") + rtf.count("\\pngblip"), pictures);
    QVERIFY(rtf.contains("{\\*\\generator zedirezov;}"));

    // LibreOffice as the reader, with a profile of its own so that it runs beside any other.
    const QString pdf = folder + u"/2009-12-31王芳.pdf"_s;
    const QString converted = runTool(office,
                                      {u"-env:UserInstallation=file://"_s + m_dir.filePath(u"office-profile"_s),
                                       u"--headless"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, folder, path},
                                      240000);
    // LibreOffice names its result after the source file. The file's presence is the sign of
    // success, and its output is the message otherwise.
    QVERIFY2(QFile::exists(pdf), qPrintable(converted));
    const QString info = runTool(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(report.pageCount()))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"_s)),
             qPrintable(info));
    // LibreOffice sets a space between Chinese characters and digits: compare without blanks.
    const QString text = runTool(u"pdftotext"_s, {pdf, u"-"_s}).remove(QRegularExpression(u"\\s"_s));
    for (const QString &expected : texts)
        QVERIFY2(text.contains(expected), qPrintable(expected + u" is missing from:\n"_s + text));
    const QStringList images = runTool(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(images.size(), pictures);
}

// Headless Chromium on a file; false when it did not run. As root it runs only without its sandbox.
bool runChromium(const QString &profile, const QStringList &arguments, QString *out)
{
    // A missing program gives an empty path; the start then fails and the function returns false.
    // After a failed start, a crash or two minutes without an end, the output string stays as the
    // caller passed it; with a non-zero exit code it is filled although the result is false.
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    QStringList all{u"--headless"_s, u"--disable-gpu"_s, u"--hide-scrollbars"_s, u"--user-data-dir="_s + profile};
    if (geteuid() == 0)
        all.append(u"--no-sandbox"_s);
    QProcess process;
    process.start(chromium, all + arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    *out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode() == 0;
}

// The mean colour around a point: two scalings of a picture agree on it, not on every pixel.
QColor meanColor(const QImage &image, QPoint at)
{
    // Averages 11 x 11 pixels, so the point must lie at least 5 pixels inside the image: pixels
    // outside have no valid colour and would pull the mean towards black.
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
            const QColor c = image.pixelColor(at + QPoint(dx, dy));
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return QColor(r / n, g / n, b / n);
}

void TestExport::html_data()
{
    // Unlike the RTF rows, these keep their blanks, because the page's DOM is searched as it is.
    addReportRows({u"示范市第一人民医院"_s, u"超声检查报告单"_s, u"姓名：王芳"_s, u"第1段：肝脏大小形态正常"_s,
                   u"第60段"_s, u"肝胆未见明显异常"_s, u"第 1 页 共 2 页"_s, u"第 2 页 共 2 页"_s},
                  {u"超声检查报告单"_s, u"姓名：王芳"_s, u"页眉 第一医院"_s, u"肝脏大小正常"_s, u"第1页 共1页"_s,
                   u"页面上的字"_s, u"报告结束"_s});
}

void TestExport::html()
{
    QFETCH(QString, templateName);
    QFETCH(QStringList, texts);
    QFETCH(int, pictures);
    if (!haveTool("chromium"))
        READER_ABSENT("chromium is not installed");
    const PreparedReport report = reportFor(templateName);
    const QString folder = rowFolder(u"html"_s);
    QVERIFY(!folder.isEmpty());
    const QString path = folder + u"/2009-12-31王芳.html"_s;
    const ExportOptions options = reportOptions();
    QList<int> progress;
    const ExportResult result = exportReport(report, ExportFormat::Html, path, options, [&](int done, int) {
        progress.append(done);
        return true;
    });
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.files, QStringList{path});
    QCOMPARE(progress.size(), report.pageCount());
    // The pictures go into a folder named after the document, with _files in place of the
    // extension.
    QCOMPARE(filesIn(folder), (QStringList{u"2009-12-31王芳.html"_s, u"2009-12-31王芳_files"_s}));
    QCOMPARE(filesIn(folder + u"/2009-12-31王芳_files"_s).size(), pictures); // each picture once

    // The URL form escapes the characters outside ASCII in the file name.
    const QString url = QUrl::fromLocalFile(path).toString();
    const QString profile = m_dir.filePath(u"chromium-profile"_s);
    QString dom;
    // --dump-dom prints the document as the browser understood it, so the texts are checked after
    // parsing and not in the file as written.
    QVERIFY2(runChromium(profile, {u"--dump-dom"_s, url}, &dom), qPrintable(dom));
    QCOMPARE(dom.count(u"class=\"page\""_s), report.pageCount());
    QVERIFY(dom.contains(u"<title>2009-12-31王芳</title>"_s));
    for (const QString &expected : texts)
        QVERIFY2(dom.contains(expected), qPrintable(expected));

    // The browser's picture of the pages matches the renderer's where the pictures are: they were
    // found in the folder beside the document. The pages are one below the other, 8 pixels apart.
    const QString shot = folder + u"/shot.png"_s;
    // The screenshot is as large as the window, so the window must hold every page: for two pages
    // of 794 x 1123 it is 810 x 2270. The size of the first page stands for all of them.
    const QSize page = report.pageSize(0).toSize();
    QString ignored;
    QVERIFY(runChromium(
        profile,
        {u"--screenshot="_s + shot,
         u"--window-size=%1,%2"_s.arg(page.width() + 16).arg((page.height() + 8) * report.pageCount() + 8), url},
        &ignored));
    const QImage browser(shot);
    QVERIFY(!browser.isNull());
    // Drawn at the default resolution, where one image pixel is one page pixel, so item positions
    // can be used directly as image positions.
    const QImage rendered = report.renderPage(0);
    int shown = 0;
    for (const PreparedItem &item : report.pages[0].items) {
        if (item.type != PreparedItem::Type::Picture || item.picture.isNull())
            continue;
        ++shown;
        // A picture may reach past its frame; only the part inside the frame is drawn, so only
        // that part is sampled.
        const QRectF target = pictureTarget(item) & item.rect;
        const QPointF quarter(target.width() / 4, target.height() / 4); // away from edges inside the picture
        // The points lie at a quarter and at three quarters of the diagonal. For a target from 100
        // to 300 across, that is x = 150 and x = 250.
        for (const QPointF &at : {target.center() - quarter, target.center() + quarter}) {
            const QColor mine = meanColor(rendered, at.toPoint());
            // The browser's page starts 8 pixels in from the left and from the top of the window.
            const QColor theirs = meanColor(browser, at.toPoint() + QPoint(8, 8));
            // The three differences together may reach 59 of a possible 765, which allows for
            // different scaling but not for a missing picture on white paper.
            QVERIFY2(qAbs(mine.red() - theirs.red()) + qAbs(mine.green() - theirs.green())
                             + qAbs(mine.blue() - theirs.blue())
                         < 60,
                     qPrintable(u"%1 at %2,%3: %4 against %5"_s.arg(item.name).arg(at.x()).arg(at.y()).arg(
                         mine.name(), theirs.name())));
        }
    }
    // Only the first page is looked at, so this also requires that all pictures of the report are
    // there.
    QCOMPARE(shown, pictures);
}

// cancelLeavesNothing and fullDisc take their rows from here too, so a format added here is tested
// in all three.
void TestExport::unwritableTarget_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("pdf") << int(ExportFormat::Pdf);
    QTest::newRow("tiff") << int(ExportFormat::Tiff);
    QTest::newRow("bmp") << int(ExportFormat::Bmp);
    QTest::newRow("jpeg") << int(ExportFormat::Jpeg);
    QTest::newRow("rtf") << int(ExportFormat::Rtf);
    QTest::newRow("html") << int(ExportFormat::Html);
}

void TestExport::unwritableTarget()
{
    QFETCH(int, format);
    // Tests run as root, who may write anywhere: a folder that is a regular file holds nothing.
    const QString blocker = m_dir.filePath(u"blocker-%1"_s.arg(format));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + u"/王芳."_s + formatExtension(ExportFormat(format));
    const ExportResult result = exportReport(m_report, ExportFormat(format), target);
    // A failure and a cancellation are told apart: here there is an error and no cancelled flag,
    // in cancelLeavesNothing the reverse.
    QVERIFY(!result.ok());
    QVERIFY(!result.cancelled);
    QVERIFY(result.files.isEmpty());
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(target)), qPrintable(result.error));
    // The file standing in the way must not be written to either.
    QCOMPARE(QFileInfo(blocker).size(), 0);
}

void TestExport::cancelLeavesNothing_data()
{
    unwritableTarget_data();
}

void TestExport::cancelLeavesNothing()
{
    QFETCH(int, format);
    const QString folder = m_dir.filePath(u"cancel-%1"_s.arg(format));
    QVERIFY(QDir().mkpath(folder));
    int calls = 0;
    // The callback agrees to the first page and stops at the second. Being called exactly twice
    // shows that the export ends at the first refusal.
    const ExportResult result = exportReport(m_report, ExportFormat(format),
                                             folder + u"/王芳."_s + formatExtension(ExportFormat(format)), {},
                                             [&](int, int) { return ++calls < 2; });
    QVERIFY(result.cancelled);
    QVERIFY(!result.ok());
    // A cancelled export carries no message, so a caller must look at the cancelled flag and not
    // at the error text.
    QCOMPARE(result.error, QString());
    QCOMPARE(calls, 2);
    QCOMPARE(filesIn(folder), QStringList());
}

void TestExport::existingFileReplaced()
{
    const QString path = m_dir.filePath(u"replaced.pdf"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const ExportResult result = exportReport(m_report, ExportFormat::Pdf, path);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(5) == "%PDF-");
    // The shared folder also holds the files of earlier tests, hence the filter by name.
    const QStringList left = filesIn(m_dir.path()).filter(u"replaced"_s);
    QCOMPARE(left, QStringList{u"replaced.pdf"_s}); // no temporary file beside it
}

void TestExport::fullDisc_data()
{
    unwritableTarget_data();
}

// A disc that fills up while the export writes: an error naming the file, and nothing of
// the export left. A 64-KiB tmpfs holds less than each format writes of the demo report.
void TestExport::fullDisc()
{
    QFETCH(int, format);
    const QString disc = m_dir.filePath(u"disc-%1"_s.arg(format));
    QVERIFY(QDir().mkpath(disc));
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, disc});
    // No mount program, no permission and a mount that hangs all end here, before the guard below
    // exists, so nothing is unmounted that was not mounted.
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("a small tmpfs cannot be mounted here (that needs root)");
    // Unmounts on every way out, a failed check included; while it is mounted, the temporary
    // folder could not be removed.
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {disc}); });
    const QString target = disc + u"/王芳."_s + formatExtension(ExportFormat(format));
    // The failure is told by the error alone: no writer's (libjpeg's, libtiff's) text of its own.
    QTest::failOnWarning(QRegularExpression(u"."_s));
    // C libraries write to the descriptor itself, past Qt's message handling, so the descriptor is
    // pointed at a file for the time of the export.
    QTemporaryFile stderrText;
    QVERIFY(stderrText.open());
    // Sends text already buffered to the real stderr before the descriptor changes.
    fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(stderrText.handle(), STDERR_FILENO);
    // No check may stand between the two switches: a failing one returns at once and would leave
    // stderr pointing at the file.
    const ExportResult result = exportReport(m_report, ExportFormat(format), target);
    // Pushes buffered text into the file before the real stderr comes back.
    fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    QCOMPARE(QString::fromUtf8(stderrText.readAll()), QString());
    QVERIFY(!result.ok());
    QVERIFY(!result.cancelled);
    QVERIFY(result.files.isEmpty());
    // The message names the path under the full disc, the place the user chose.
    QVERIFY2(result.error.startsWith(u"不能写入 "_s + QDir::toNativeSeparators(disc)), qPrintable(result.error));
    // The disc is still mounted here, since the guard runs at the return; after that the listing
    // would show the empty folder beneath it.
    QCOMPARE(filesIn(disc), QStringList());
}

// A class with Q_OBJECT that is defined in a .cpp file needs its generated moc code included after
// the definition.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
