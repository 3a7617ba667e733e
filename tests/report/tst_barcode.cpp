/*
 * Checks that barcodes in a template come out as bars that can be read. Most tests build a
 * one-barcode template from an attribute string, prepare it and look the item up by name; the
 * drawn page then goes to the external program zbarimg, or is compared module by module with what
 * libzint encodes. The second way serves types and variants that are not put to zbarimg here.
 * Further tests cover the text under the bars, data from an expression, the PDF export, bad data
 * and a real template. zbarimg must be installed, or initTestCase ends the run.
 */
#include "preparetools.h"
#include "report/export/reportexporter.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/barcode.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zint.h>

#include <memory>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// Item boxes are in units of 1/96 inch while the page is drawn at this resolution, so positions
// are multiplied by 300 / 96 = 3.125. A module one unit wide is thus about three pixels wide.
constexpr double Dpi = 300;

// One barcode view in a report title, at (40, 20) of the printable area.
std::unique_ptr<ReportTemplate> barcodeTemplate(const QString &attributes)
{
    // The attributes are pasted into the XML as they are, so a caller must escape markup
    // characters itself. The suffix on the last literal covers all the joined pieces, so arg()
    // finds the placeholder among them.
    const QString xml = uR"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">)"
                        uR"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" )"
                        uR"(LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">)"
                        uR"(<TfrxReportTitle Name="Title1" Height="300" Left="0" Top="0" Width="718">)"
                        uR"(<TfrxBarCodeView Name="BarCode1" Left="40" Top="20" %1/>)"
                        uR"(</TfrxReportTitle></TfrxReportPage></TfrxReport>)"_s.arg(attributes);
    return readTemplate(xml.toUtf8());
}

// What zbarimg reads in the image, one "TYPE:data" a line, sorted.
QStringList decoded(const QImage &image)
{
    // The directory and the image in it are deleted when the function returns, so the output is
    // read before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"page.png"_s);
    if (!image.save(file))
        return {};
    QProcess zbar;
    zbar.start(u"zbarimg"_s, {u"-q"_s, file});
    // A program that fails to start, or finds no symbol, leaves no output. The list is then empty
    // and the caller's comparison fails, so no separate check is made here.
    zbar.waitForFinished(30000);
    QStringList lines = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The item's box on the page, with a quiet zone of white around it.
QImage cropped(const QImage &page, const QRectF &rect96, double margin96 = 30)
{
    const QRectF r = rect96.adjusted(-margin96, -margin96, margin96, margin96);
    // The position and the size are scaled separately from 1/96 inch to pixels, and the rectangle
    // is rounded outwards so that no edge bar is cut. The default margin of 30 units is about 94
    // pixels on each side.
    return page.copy(QRectF(r.topLeft() * (Dpi / 96), r.size() * (Dpi / 96)).toAlignedRect());
}

// The modules libzint sets for the data, row by row.
QList<QList<bool>> zintModules(int symbology, const QByteArray &data, int option2)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> s(ZBarcode_Create(), ZBarcode_Delete);
    s->symbology = symbology;
    // The meaning of option_2 depends on the symbology; for MSI a 1 asks for one check digit. It
    // must be set before the encoding, which reads it.
    s->option_2 = option2;
    // Codes below ZINT_ERROR are warnings and still leave a usable symbol, so only real errors
    // give the empty list that the caller tests for.
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()))
        >= ZINT_ERROR)
        return {};
    QList<QList<bool>> rows;
    for (int y = 0; y < s->rows; ++y) {
        QList<bool> row;
        // The modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
        for (int x = 0; x < s->width; ++x)
            row.append((s->encoded_data[y][x >> 3] >> (x & 7)) & 1);
        rows.append(row);
    }
    return rows;
}

// The arguments must be those given to zintModules, so that both lists describe the same symbol
// and have one entry for each row.
QList<double> zintRowHeights(int symbology, const QByteArray &data, int option2)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> s(ZBarcode_Create(), ZBarcode_Delete);
    s->symbology = symbology;
    s->option_2 = option2;
    ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    QList<double> heights;
    for (int y = 0; y < s->rows; ++y)
        heights.append(s->row_height[y] > 0 ? s->row_height[y] : 1);
    return heights;
}

} // namespace

class TestBarcode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodes_data();
    void decodes();
    void drawsTheEncodedBars_data();
    void drawsTheEncodedBars();
    void textWhereAsked_data();
    void textWhereAsked();
    void dataFromAnExpression();
    void decodesInThePdf();
    void unreadableDataIsAnError();
    void realTemplate();
};

void TestBarcode::initTestCase()
{
    // A failure here keeps Qt Test from running the test functions, so a machine without the
    // reader shows a failed run and not a row of skipped tests.
    if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
        QFAIL("zbarimg (zbar-tools) is needed to read the drawn barcodes");
}

void TestBarcode::decodes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const QString &type, const QString &text, int width, const QString &expected,
                        int rotation = 0) {
        // A quarter turn exchanges the sides of the box. Width 123 with rotation 90 gives a box 87
        // wide and 123 high, so the bars still have 123 units to run along.
        const bool turned = rotation == 90 || rotation == 270;
        QTest::newRow(name) << u"BarType=\"%1\" Text=\"%2\" Width=\"%3\" Height=\"%4\" Rotation=\"%5\" Zoom=\"1\""_s
                                   .arg(type, text, QString::number(turned ? 87 : width),
                                        QString::number(turned ? width : 87), QString::number(rotation))
                            << expected;
    };
    // The widths mostly give one unit to a module. Here the eight digits and two asterisks make 10
    // characters of 12 modules with 9 gaps between them: 129.
    row("Code 39", u"bcCode39"_s, u"12345678"_s, 129, u"CODE-39:12345678"_s);
    // Written out because the helper has no place for CalcCheckSum. The digits add up to 36, and
    // 36 modulo 43 is 36, the value of "-" in Code 39. The extra character takes 13 modules more,
    // so the width is 142.
    QTest::newRow("Code 39 with its check character")
        << u"BarType=\"bcCode39\" Text=\"12345678\" CalcCheckSum=\"True\" Width=\"142\" Height=\"87\""_s
        << u"CODE-39:12345678-"_s;
    row("Code 39 extended", u"bcCode39Extended"_s, u"12345678"_s, 129, u"CODE-39:12345678"_s);
    row("Code 93", u"bcCode93"_s, u"12345678"_s, 109, u"CODE-93:12345678"_s);
    row("Code 93 extended", u"bcCode93Extended"_s, u"12345678"_s, 109, u"CODE-93:12345678"_s);
    row("Code 128 A", u"bcCode128A"_s, u"12345678"_s, 123, u"CODE-128:12345678"_s);
    row("Code 128 B", u"bcCode128B"_s, u"AB-12"_s, 123, u"CODE-128:AB-12"_s);
    row("Code 128 C", u"bcCode128C"_s, u"12345678"_s, 79, u"CODE-128:12345678"_s);
    row("EAN-128 C", u"bcCodeEAN128C"_s, u"12345678"_s, 90, u"CODE-128:12345678"_s);
    row("interleaved 2 of 5", u"bcCode_2_5_interleaved"_s, u"12345678"_s, 64, u"I2/5:12345678"_s);
    row("Codabar gets its start and stop", u"bcCodeCodabar"_s, u"12345678"_s, 101, u"Codabar:A12345678B"_s);
    // The eighth digit given is replaced by the computed one. The first seven, weighted 3 and 1 in
    // turn, add up to 60, so the check digit is 0 and not 8.
    row("EAN-8 with its check digit", u"bcCodeEAN8"_s, u"12345678"_s, 67, u"EAN-8:12345670"_s);
    // The thirteenth digit is replaced too: the first twelve, weighted 1 and 3 in turn, add up to
    // 92, and 8 more make 100.
    row("EAN-13 with its check digit", u"bcCodeEAN13"_s, u"1234567890123"_s, 95, u"EAN-13:1234567890128"_s);
    // Eleven digits go in and the check digit 2 is added. A UPC-A is an EAN-13 with a leading 0,
    // and the reader reports it as such.
    row("UPC-A", u"bcCodeUPC_A"_s, u"03600029145"_s, 95, u"EAN-13:0036000291452"_s);
    // zbarimg gives a UPC-E as the EAN-13 it stands for.
    row("UPC-E", u"bcCodeUPC_E0"_s, u"1234567"_s, 51, u"EAN-13:0012345000065"_s);
    row("Code 128 turned a quarter", u"bcCode128B"_s, u"12345678"_s, 123, u"CODE-128:12345678"_s, 90);
    row("Code 39 upside down", u"bcCode39"_s, u"ABC"_s, 80, u"CODE-39:ABC"_s, 180);
}

void TestBarcode::decodes()
{
    QFETCH(QString, attributes);
    QFETCH(QString, expected);
    auto report = barcodeTemplate(attributes);
    QVERIFY(report);
    // The text is a literal attribute, so no data provider is needed.
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    const Found f = findItem(r, u"BarCode1"_s);
    QVERIFY(f.item && f.item->barcode);
    // The whole list is compared, so a second symbol read by mistake fails the test as well as a
    // missing one.
    QCOMPARE(decoded(cropped(r.renderPage(f.page, Dpi), f.item->rect)), QStringList{expected});
}

// "text" goes into the template and "encoded" goes to libzint. They differ where the template's
// form of the data is not the one libzint takes.
void TestBarcode::drawsTheEncodedBars_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("symbology");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<int>("option2");
    QTest::addColumn<int>("width");
    // The width counts the check digit: 3 modules to start, 9 digits of 12 modules and 4 to stop
    // make 115.
    QTest::newRow("MSI with its check digit")
        << u"bcCodeMSI"_s << u"12345678"_s << BARCODE_MSI_PLESSEY << "12345678"_ba << 1 << 115;
    QTest::newRow("PostNet") << u"bcCodePostNet"_s << u"12345678"_s << BARCODE_POSTNET << "12345678"_ba << 0 << 124;
    QTest::newRow("2 of 5 industrial") << u"bcCode_2_5_industrial"_s << u"12345678"_s << BARCODE_C25IND << "12345678"_ba
                                       << 0 << 112;
    QTest::newRow("2 of 5 matrix") << u"bcCode_2_5_matrix"_s << u"12345678"_s << BARCODE_C25STANDARD << "12345678"_ba
                                   << 0 << 79;
    // zbarimg reads no UPC-E of number system 1.
    QTest::newRow("UPC-E number system 1")
        << u"bcCodeUPC_E1"_s << u"12345678"_s << BARCODE_UPCE << "1123456"_ba << 0 << 51;
    // libzint has no separate symbology for add-ons; under BARCODE_EANX a length of 2 or 5 digits
    // selects them. They have 20 and 47 modules, so widths 40 and 94 give two units to each.
    QTest::newRow("UPC 2-digit add-on") << u"bcCodeUPC_Supp2"_s << u"12"_s << BARCODE_EANX << "12"_ba << 0 << 40;
    QTest::newRow("UPC 5-digit add-on") << u"bcCodeUPC_Supp5"_s << u"12345"_s << BARCODE_EANX << "12345"_ba << 0 << 94;
}

// Sampled at the middle of every module of every row, the page is dark exactly where libzint sets a module.
void TestBarcode::drawsTheEncodedBars()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, symbology);
    QFETCH(QByteArray, encoded);
    QFETCH(int, option2);
    QFETCH(int, width);
    // The text is off so that the bars take the full height of the box; otherwise the row
    // positions computed below would not match.
    auto report = barcodeTemplate(u"BarType=\"%1\" Text=\"%2\" Width=\"%3\" Height=\"60\" ShowText=\"False\""_s.arg(
        type, text, QString::number(width)));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    const Found f = findItem(r, u"BarCode1"_s);
    QVERIFY(f.item && f.item->barcode);
    const QList<QList<bool>> modules = zintModules(symbology, encoded, option2);
    const QList<double> heights = zintRowHeights(symbology, encoded, option2);
    QVERIFY(!modules.isEmpty());
    double total = 0;
    for (double h : heights)
        total += h;
    const QImage page = r.renderPage(f.page, Dpi);
    const QRectF box = f.item->rect;
    double rowTop = 0;
    for (qsizetype y = 0; y < modules.size(); ++y) {
        // The sample lies at the middle of the row, scaled from libzint's heights to the box: two
        // rows of equal height are sampled at a quarter and at three quarters of it.
        const double py = box.top() + (rowTop + heights[y] / 2) / total * box.height();
        rowTop += heights[y];
        QString drawn, expected;
        for (qsizetype x = 0; x < modules[y].size(); ++x) {
            // The half module moves the sample from the module's edge to its middle, where blurred
            // edges and rounding to whole pixels matter least.
            const double px = box.left() + (x + 0.5) / modules[y].size() * box.width();
            drawn += qGray(page.pixel((QPointF(px, py) * (Dpi / 96)).toPoint())) < 128 ? u'1' : u'0';
            expected += modules[y][x] ? u'1' : u'0';
        }
        // A whole row is compared as a string of 0 and 1, so a failure shows which modules differ.
        QCOMPARE(drawn, expected);
    }
}

void TestBarcode::textWhereAsked_data()
{
    QTest::addColumn<QString>("showText");
    QTest::addColumn<QString>("text");
    // Leaving the attribute out must give the same as True. The asterisks are the start and stop
    // characters of Code 39, which are printed with the data.
    QTest::newRow("shown by default") << QString() << u"*12345678*"_s;
    QTest::newRow("shown") << u"ShowText=\"True\""_s << u"*12345678*"_s;
    QTest::newRow("hidden") << u"ShowText=\"False\""_s << QString();
}

// The text under the bars reaches the PDF as text; without it the bars fill the box.
void TestBarcode::textWhereAsked()
{
    QFETCH(QString, showText);
    QFETCH(QString, text);
    auto report = barcodeTemplate(
        u"BarType=\"bcCode39\" Text=\"12345678\" Width=\"129\" Height=\"87\" %1"_s.arg(showText));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    const Found f = findItem(r, u"BarCode1"_s);
    QVERIFY(f.item && f.item->barcode);
    QCOMPARE(f.item->barcode->text, text);
    // The first module is a bar; at the box's bottom it is paper only where the text is.
    const QImage page = r.renderPage(f.page, Dpi);
    // The box gives one unit to each of its 129 modules, so 0.3 units from the left is inside the
    // first bar, and 1 unit above the bottom is about three pixels clear of the edge.
    const QPointF bottomOfFirstBar(f.item->rect.left() + 0.3, f.item->rect.bottom() - 1);
    QCOMPARE(qGray(page.pixel((bottomOfFirstBar * (Dpi / 96)).toPoint())) < 128, text.isEmpty());
}

void TestBarcode::dataFromAnExpression()
{
    // The entities stand for the expression <db."code">, which could not be written raw in an
    // attribute. The text "0" is there to be replaced: were the expression ignored, the reader
    // would report 0.
    auto report = barcodeTemplate(u"BarType=\"bcCode128B\" Text=\"0\" Expression=\"&#60;db.&#34;code&#34;&#62;\" "
                                  u"Width=\"123\" Height=\"87\""_s);
    QVERIFY(report);
    MapDataProvider data;
    data.setValue(u"db"_s, u"code"_s, u"98765432"_s);
    const PreparedReport r = Preparer(*report, &data).prepare();
    const Found f = findItem(r, u"BarCode1"_s);
    QVERIFY(f.item && f.item->barcode);
    QCOMPARE(decoded(cropped(r.renderPage(f.page, Dpi), f.item->rect)), QStringList{u"CODE-128:98765432"_s});
}

// The PDF export paints through the same path: its page, rasterised, reads the same.
void TestBarcode::decodesInThePdf()
{
    // Only this test needs pdftoppm, so its absence skips the test and does not fail the run as a
    // missing zbarimg does.
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    auto report = barcodeTemplate(u"BarType=\"bcCodeEAN13\" Text=\"1234567890123\" Width=\"95\" Height=\"87\""_s);
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"barcode.pdf"_s);
    QVERIFY(exportReport(r, ExportFormat::Pdf, pdf).ok());
    QProcess raster;
    // With -singlefile the output is named after the given prefix without a page number, so
    // page.png is the name to open afterwards.
    raster.start(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-png"_s, u"-singlefile"_s, pdf, dir.filePath(u"page"_s)});
    QVERIFY(raster.waitForFinished(30000));
    const QImage page(dir.filePath(u"page.png"_s));
    QVERIFY(!page.isNull());
    QCOMPARE(decoded(page), QStringList{u"EAN-13:1234567890128"_s});
}

void TestBarcode::unreadableDataIsAnError()
{
    auto report = barcodeTemplate(u"BarType=\"bcCodeEAN13\" Text=\"12AB\" Width=\"95\" Height=\"87\""_s);
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // Letters cannot be encoded in an EAN-13. Preparation still returns a report, with one message
    // that starts with the object's name so that the user can find it.
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().startsWith(u"BarCode1: "_s), qPrintable(r.errors.first()));
}

// The designer's sample of every type: each is drawn, and zbarimg reads those it knows on the page.
void TestBarcode::realTemplate()
{
    const QString path = QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/demo__barcode.fr3");
    if (!QFile::exists(path))
        QSKIP("the real templates are not here");
    QString error;
    auto report = TemplateReader::load(path, &error);
    QVERIFY2(report, qPrintable(error));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // Errors that do not mention a barcode are let through, as the template may raise others that
    // are not the concern of this test.
    for (const QString &e : r.errors)
        QVERIFY2(!e.contains(u"BarCode"_s, Qt::CaseInsensitive), qPrintable(e));
    int drawn = 0;
    for (int n = 1; n <= 23; ++n) {
        const Found f = findItem(r, u"BarCode%1"_s.arg(n));
        // The bars must not be empty: an item can exist and still have nothing to draw.
        QVERIFY2(f.item && f.item->barcode && !f.item->barcode->bars.isEmpty(), qPrintable(u"BarCode%1"_s.arg(n)));
        ++drawn;
    }
    QCOMPARE(drawn, 23);
    // The whole first page is read at once, so the list may hold more than is asked for below;
    // each expected entry just has to be in it.
    const QStringList read = decoded(r.renderPage(0, Dpi));
    for (const QString &expected : {u"CODE-39:12345678"_s, u"CODE-128:12345678"_s, u"I2/5:12345678"_s,
                                    u"CODE-93:12345678"_s, u"Codabar:A12345678B"_s, u"EAN-8:12345670"_s,
                                    u"EAN-13:1234567890128"_s, u"EAN-13:0000123456784"_s, u"EAN-13:0012345000065"_s})
        QVERIFY2(read.contains(expected), qPrintable(read.join(u", "_s)));
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
