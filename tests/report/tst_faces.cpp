// The faces that stand in for the Windows fonts, as the readers of a written PDF see them:
// each bold heading once (mupdf's and poppler's text), the face of its style embedded, the
// bold drawn thicker than the regular on a page poppler renders, the ideographs named as such.

#include "preparetools.h"
#include "readertools.h"
#include "report/export/reportexporter.h"
#include "report/layout/preparer.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kHeading = u"江宁市第一人民医院"_s;
const QString kBody = u"超声所见：肝脏大小正常，双顶径86mm。"_s;

// A page with the heading in bold and the same text in regular below it, both in one font.
QByteArray headingTemplate(const QString &font)
{
    auto memo = [&](int n, int top, int style, const QString &text) {
        return uR"(<TfrxMemoView Name="Memo%1" Left="0" Top="%2" Width="600" Height="40" Font.Name="%3"
                   Font.Height="-24" Font.Style="%4" Text="%5"/>)"_s.arg(n)
            .arg(top)
            .arg(font)
            .arg(style)
            .arg(text);
    };
    const QString xml = uR"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10"
                BottomMargin="10"><TfrxReportTitle Name="Title" Left="0" Top="0" Width="718" Height="200">)"_s
        + memo(1, 0, 1, kHeading) + memo(2, 50, 0, kHeading) + memo(3, 100, 1, kBody)
        + u"</TfrxReportTitle></TfrxReportPage></TfrxReport>"_s;
    return xml.toUtf8();
}

// The dark pixels of a band of the page as poppler renders it at 150 dpi.
int darkPixels(const QImage &page, double topPx96, double heightPx96)
{
    const double scale = 150 / 96.0;
    int n = 0;
    for (int y = int(topPx96 * scale); y < int((topPx96 + heightPx96) * scale) && y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            n += qGray(page.pixel(x, y)) < 128;
    }
    return n;
}

} // namespace

class TestFaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boldOnce_data();
    void boldOnce();
    void realTemplatesDrawEachGlyphOnce();

private:
    QTemporaryDir m_dir;
};

void TestFaces::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!haveTool("mutool") || !haveTool("pdftotext") || !haveTool("pdffonts") || !haveTool("pdftoppm"))
        READER_ABSENT("mupdf-tools and poppler-utils are needed");
}

void TestFaces::boldOnce_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("face");  // in the name pdffonts gives the embedded face
    QTest::addColumn<bool>("boldFace"); // the face has a bold of its own
    QTest::newRow("宋体: the Song face, bold made up") << u"宋体"_s << u"UMingCN"_s << false;
    QTest::newRow("SimSun") << u"SimSun"_s << u"UMingCN"_s << false;
    QTest::newRow("新宋体") << u"新宋体"_s << u"UMingCN"_s << false;
    QTest::newRow("黑体: a sans with its bold") << u"黑体"_s << u"NotoSansMonoCJKsc-Bold"_s << true;
    QTest::newRow("SimHei") << u"SimHei"_s << u"NotoSansMonoCJKsc-Bold"_s << true;
    QTest::newRow("微软雅黑") << u"微软雅黑"_s << u"NotoSansCJKsc-Bold"_s << true;
    QTest::newRow("楷体: the Kai face, bold made up") << u"楷体"_s << u"UKai"_s << false;
    QTest::newRow("Arial, Chinese from fontconfig's face") << u"Arial"_s << u"LiberationSans-Bold"_s << true;
}

void TestFaces::boldOnce()
{
    QFETCH(QString, font);
    QFETCH(QString, face);
    QFETCH(bool, boldFace);
    auto report = readTemplate(headingTemplate(font));
    QVERIFY(report);
    const PreparedReport prepared = Preparer(*report, nullptr).prepare();
    const QString pdf = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).section(u':', 0, 0) + u".pdf"_s);
    const ExportResult result = exportReport(prepared, ExportFormat::Pdf, pdf, ExportOptions());
    QVERIFY2(result.ok(), qPrintable(result.error));

    // Twice in all (bold and regular), the bold line once: no copy of its glyphs beside them.
    const QString mupdf = runTool(u"mutool"_s, {u"draw"_s, u"-F"_s, u"txt"_s, u"-o"_s, u"-"_s, pdf});
    QCOMPARE(mupdf.count(kHeading), 2);
    QCOMPARE(mupdf.count(kBody), 1);
    const QString poppler = runTool(u"pdftotext"_s, {pdf, u"-"_s});
    QCOMPARE(poppler.count(kHeading), 2);
    QCOMPARE(poppler.count(kBody), 1);

    const QString fonts = runTool(u"pdffonts"_s, {pdf});
    QVERIFY2(fonts.contains(face), qPrintable(fonts));
    QCOMPARE(fonts.contains(u"-Bold"_s), boldFace);

    // Bold is drawn thicker than the regular, made up or not.
    QVERIFY(runTool(u"pdftoppm"_s, {u"-r"_s, u"150"_s, u"-png"_s, u"-singlefile"_s, pdf, pdf.chopped(4)}).isEmpty());
    const QImage page(pdf.chopped(4) + u".png"_s);
    QVERIFY(!page.isNull());
    const double top = 10 / 25.4 * 96; // the top margin
    const int bold = darkPixels(page, top, 40), regular = darkPixels(page, top + 50, 40);
    QVERIFY2(regular > 200 && bold > regular * 1.15, qPrintable(u"bold %1, regular %2"_s.arg(bold).arg(regular)));
}

// Qt's second copy of a made-up bold is marked with an empty /ActualText: none is left in the
// content streams of any real template's PDF.
void TestFaces::realTemplatesDrawEachGlyphOnce()
{
    const QDir folder(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real"));
    const QStringList files = folder.entryList({u"*.fr3"_s, u"*.FR3"_s}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        FIXTURE_ABSENT("the real templates are not at hand");
    for (const QString &file : files) {
        QString error;
        auto t = TemplateReader::load(folder.filePath(file), &error);
        QVERIFY2(t, qPrintable(error));
        const PreparedReport r = Preparer(*t, nullptr).prepare();
        if (r.pageCount() == 0)
            continue;
        const QString pdf = m_dir.filePath(QFileInfo(file).completeBaseName() + u".pdf"_s);
        QVERIFY2(exportReport(r, ExportFormat::Pdf, pdf, ExportOptions()).ok(), qPrintable(file));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (qsizetype at = bytes.indexOf("stream\n"); at >= 0; at = bytes.indexOf("stream\n", at + 1)) {
            if (at >= 3 && bytes.sliced(at - 3, 3) == "end")
                continue;
            const qsizetype end = bytes.indexOf("endstream", at);
            char size[4];
            qToBigEndian<quint32>(quint32(end - at) * 8, size);
            const QByteArray inflated = qUncompress(QByteArray(size, 4) + bytes.sliced(at + 7, end - at - 7));
            QVERIFY2(!inflated.contains("/ActualText <>"), qPrintable(file));
        }
    }
}

QTEST_MAIN(TestFaces)
#include "tst_faces.moc"
