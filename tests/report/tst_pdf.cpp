/*
 * Exports prepared reports to PDF and reads the files back with the poppler tools, so the checks
 * rest on what another program finds in the file. Pages usually come from a template run through
 * Preparer; exportReport then writes them into one temporary directory that the slots share, and
 * the tools' printed output is matched against expected text and patterns. Two cases go the other
 * way and expect an error message and no file. Apart from initTestCase, which Qt Test runs first,
 * the slots do not depend on one another, since each uses a file name of its own.
 */
#include "preparetools.h"
#include "readertools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/export/reportexporter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// Runs one of the poppler tools on a PDF; empty when it failed.
QString poppler(const QString &tool, const QStringList &arguments)
{
    // An empty result cannot pass unnoticed, because the callers look for something the output has
    // to contain.
    return runTool(tool, arguments, 30000);
}

} // namespace

class TestPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textFontsPicturesAndPaper();
    void pagesOfTheirOwnSize();
    void splitRichTextOnceInThePdf();
    void unwritableTarget();
    void reportWithoutPages();

private:
    QTemporaryDir m_dir;
};

void TestPdf::initTestCase()
{
    // A skip here, in initTestCase, skips the whole class, so the tests below can rely on the four
    // tools.
    for (const char *tool : {"pdftotext", "pdffonts", "pdfimages", "pdfinfo"}) {
        if (!haveTool(tool))
            QSKIP("poppler-utils are not installed");
    }
    QVERIFY(m_dir.isValid());
}

void TestPdf::textFontsPicturesAndPaper()
{
    auto report = loadData("features.fr3");
    QVERIFY(report);
    // Both values are looked for again in the extracted text: the name behind its label, the
    // findings in the remark.
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    data.setValue(u"db"_s, u"findings"_s, u"肝脏大小正常"_s);
    const PreparedReport r = Preparer(*report, &data).prepare();
    const QString path = m_dir.filePath(u"2009-12-31王芳.pdf"_s);
    const ExportResult written = exportReport(r, ExportFormat::Pdf, path);
    QVERIFY2(written.ok(), qPrintable(written.error));

    const QString text = poppler(u"pdftotext"_s, {path, u"-"_s});
    for (const char16_t *expected : {u"超声检查报告单", u"姓名：王芳", u"页眉 第一医院", u"备注： 肝脏大小正常",
                                     u"第1页 共1页", u"页面上的字", u"报告结束"})
        QVERIFY2(text.contains(QString::fromUtf16(expected)), qPrintable(text));

    // Every font is embedded (Qt writes subsets without the name prefix).
    const QStringList fonts = poppler(u"pdffonts"_s, {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    // The two entries dropped above are the tool's column heading and the rule under it. Without
    // this check an empty list would let the loop pass without looking at a font.
    QVERIFY(!fonts.isEmpty());
    // The pattern is tied to the end of the line because font names and types may hold blanks.
    // Embedded must be yes, the subset and Unicode columns may be either, then follow the two
    // numbers of the object ID.
    for (const QString &line : fonts)
        QVERIFY2(line.contains(QRegularExpression(u"\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s)),
                 qPrintable(line));
    QVERIFY(QFileInfo(path).size() < 400 * 1024); // subsets, not the 16 MB Chinese font

    // The three pictures as images; the metafile is none.
    const QStringList images = poppler(u"pdfimages"_s, {u"-list"_s, path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(images.size(), 3);
    for (const QString &line : images)
        QVERIFY2(line.contains(QRegularExpression(u"\\s32\\s+16\\s"_s)), qPrintable(line));

    const QString info = poppler(u"pdfinfo"_s, {path}); // Qt writes whole points
    // A4 is 210 x 297 mm, which is 595.28 x 841.89 points, so a height rounded down or up is
    // accepted.
    QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"_s)),
             qPrintable(info));
}

void TestPdf::pagesOfTheirOwnSize()
{
    auto report = loadData("pagebreak.fr3");
    // A template page without bands still gives one printed page: two from the fixture and this
    // one make the three expected below.
    auto second = std::make_unique<TemplatePage>();
    second->paperWidth = 182; // B5, landscape page sizes work the same way
    second->paperHeight = 257;
    report->pages.push_back(std::move(second));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QCOMPARE(r.pageCount(), 3);
    const QString path = m_dir.filePath(u"pages.pdf"_s);
    const ExportResult written = exportReport(r, ExportFormat::Pdf, path);
    QVERIFY2(written.ok(), qPrintable(written.error));
    // With a page range pdfinfo prints one size line per page; without it only a single size is
    // given.
    const QString info = poppler(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"3"_s, path});
    // 182 x 257 mm is 515.9 x 728.5 points, so either neighbouring whole number passes.
    QVERIFY2(info.contains(QRegularExpression(u"Page\\s+3 size:\\s+51[56](\\.\\d+)? x 72[89](\\.\\d+)? pts"_s)),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"_s)),
             qPrintable(info));
    const QString text = poppler(u"pdftotext"_s, {path, u"-"_s});
    QVERIFY(text.contains(u"第2页 共3页"_s));
}

void TestPdf::splitRichTextOnceInThePdf()
{
    // A rich text cut over pages is drawn line by line where it shows: its text is in
    // the PDF once, in order, not again under the clip of the other pages.
    auto report = loadData("splitrich.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // On fewer pages the text might hardly be cut, and the count below would prove little.
    QVERIFY(r.pageCount() >= 3);
    const QString path = m_dir.filePath(u"split.pdf"_s);
    const ExportResult written = exportReport(r, ExportFormat::Pdf, path);
    QVERIFY2(written.ok(), qPrintable(written.error));
    const QString text = poppler(u"pdftotext"_s, {path, u"-"_s});
    for (const QString &word : {u"Paragraph"_s, u"Right"_s}) {
        QList<int> numbers;
        QRegularExpressionMatchIterator it = QRegularExpression(word + u" (\\d+)"_s).globalMatch(text);
        while (it.hasNext())
            numbers.append(it.next().captured(1).toInt());
        QList<int> expected(word == u"Right" ? 15 : 150);
        std::iota(expected.begin(), expected.end(), 1);
        // Comparing the whole list finds a repeated, a lost and a misplaced line at once: 1, 2, 2,
        // 3 differs from 1, 2, 3, 4 at the third number.
        QCOMPARE(numbers, expected);
    }
}

void TestPdf::unwritableTarget()
{
    auto report = loadData("pagebreak.fr3");
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // The parent folder does not exist, so the file cannot be created there.
    const QString path = m_dir.filePath(u"no-such-folder/x.pdf"_s);
    const ExportResult written = exportReport(r, ExportFormat::Pdf, path);
    QVERIFY(!written.ok());
    QVERIFY2(written.error.contains(u"x.pdf"_s), qPrintable(written.error));
    QVERIFY(!QFileInfo::exists(path));
}

void TestPdf::reportWithoutPages()
{
    const QString path = m_dir.filePath(u"empty.pdf"_s);
    // A default PreparedReport holds no pages; the export has to answer with a message instead of
    // an empty document.
    const ExportResult written = exportReport(PreparedReport(), ExportFormat::Pdf, path);
    QVERIFY(!written.ok());
    QVERIFY2(written.error.contains(u"报表没有页"_s), qPrintable(written.error));
    QVERIFY(!QFileInfo::exists(path));
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestPdf)
#include "tst_pdf.moc"
