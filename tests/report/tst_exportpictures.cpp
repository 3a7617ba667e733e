// The pictures the HTML and RTF exports place on their pages besides picture views: the
// pictures inside rich text and the barcodes, checked where the browser and the word
// processor draw them.

#include "preparetools.h"
#include "readertools.h"
#include "report/export/picturefiles_p.h"
#include "report/export/reportexporter.h"
#include "report/export/richlines_p.h"
#include "report/layout/preparer.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// The browser, zbarimg and poppler here read large pages.
constexpr int kReaderTimeoutMs = 120000;

// 40 x 30 pixels: red above, blue below.
QByteArray twoColoursPng()
{
    return encodedImage(twoColours(), "PNG");
}

PreparedReport prepared(const QByteArray &rtf, const QByteArray &others);

// A rich text holding the picture at 120 x 90 pixels and a framed table of a row, and a
// Code 128 barcode below it.
PreparedReport pictureReport()
{
    const QByteArray sides =
        "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15";
    const QByteArray table = "\\trowd\\trgaph108" + sides + "\\cellx1500" + sides
        + "\\cellx4000\\pard\\intbl One\\cell"
          "\\pard\\intbl Two\\par Three\\cell\\row\\pard\\par ";
    const QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\pard\f0\fs20 Picture:\par )"
                           R"({\pict\pngblip\picw40\pich30\picwgoal1800\pichgoal1350 )"
        + twoColoursPng().toHex() + R"(}\par End\par )" + table + "}";
    return prepared(rtf,
                    R"(<TfrxBarCodeView Name="BarCode1" Left="40" Top="300" BarType="bcCode128B" )"
                    R"(Text="12345678" Width="246" Height="87" Zoom="2"/>)");
}

// The rich text in a view at (20, 20), 300 x 250, and other objects beside it.
PreparedReport prepared(const QByteArray &rtf, const QByteArray &others)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">)"
                           R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" )"
                           R"(RightMargin="10" TopMargin="10" BottomMargin="10"><TfrxReportTitle Name="Title1" )"
                           R"(Height="400" Left="0" Top="0" Width="718"><TfrxRichView Name="Rich1" Left="20" Top="20" )"
                           R"(Width="300" Height="250" GapX="2" GapY="1" PropData=")"
        + richPropData(rtf) + R"("/>)" + others + "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    const auto report = readTemplate(xml);
    return report ? Preparer(*report, nullptr).prepare() : PreparedReport();
}

// What zbarimg reads in the picture, one "TYPE:data" a line.
QString barcodesIn(const QString &png)
{
    return runTool(u"zbarimg"_s, {u"-q"_s, png}, kReaderTimeoutMs).trimmed();
}

// The colour around a point given in 96-dpi page pixels, of a page drawn at `scale` times that.
QColor colourAt(const QImage &image, QPointF at96, double scale, QPoint offset = {})
{
    int r = 0, g = 0, b = 0, n = 0;
    const QPoint centre = (at96 * scale).toPoint() + offset;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor c = image.pixelColor(centre + QPoint(dx, dy));
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    }
    return QColor(r / n, g / n, b / n);
}

// Where dark runs start going from a to b (96-dpi page pixels), of a page drawn at `scale`
// times that; their lengths in *lengths.
QList<double> darkRuns(const QImage &image, QPointF a, QPointF b, double scale, QPoint offset = {},
                       QList<double> *lengths = nullptr)
{
    QList<double> runs, sizes;
    const int steps = int(QLineF(a, b).length() * scale);
    bool inRun = false;
    for (int i = 0; i <= steps; ++i) {
        const QPointF at96 = a + (b - a) * (double(i) / steps);
        const QPoint at = (at96 * scale).toPoint() + offset;
        const bool dark = image.valid(at) && qGray(image.pixel(at)) < 110;
        if (dark && !inRun) {
            runs.append(QLineF(a, at96).length());
            sizes.append(0);
        }
        if (dark)
            sizes.last() += 1 / scale;
        inRun = dark;
    }
    if (lengths)
        *lengths = sizes;
    return runs;
}

QString listed(const QList<double> &values)
{
    QStringList texts;
    for (double v : values)
        texts.append(QString::number(v, 'f', 1));
    return texts.join(u' ');
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 90;
}

} // namespace

class TestExportPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void html();
    void rtf();
    void textBesideAPicture();
    void transparentPictureExact_data();
    void transparentPictureExact();

private:
    // The picture's red and blue halves, in 96-dpi page pixels.
    void checkRichPicture(const QImage &page, double scale, QPoint offset);
    // The table's lines, where the renderer draws them.
    void checkRichTable(const QImage &page, double scale, QPoint offset);
    QList<std::pair<QLineF, QList<double>>> m_tableScans;

    PreparedReport m_report;
    QRectF m_picture;
    QTemporaryDir m_dir;
};

void TestExportPictures::initTestCase()
{
    if (!haveTool("zbarimg"))
        READER_ABSENT("zbarimg (zbar-tools) is not installed");
    m_report = pictureReport();
    QVERIFY2(m_report.errors.isEmpty(), qPrintable(m_report.errors.join(u'\n')));
    QCOMPARE(m_report.pageCount(), 1);
    const PreparedItem *rich = findItem(m_report, u"Rich1"_s).item;
    QVERIFY(rich);
    // Where the renderer draws it: the box of the red and blue pixels in the rich text's box.
    const QImage page = m_report.renderPage(0);
    QRect box;
    const QRect area = rich->rect.toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(page.pixel(x, y)) < 120 && (qRed(page.pixel(x, y)) > 200 || qBlue(page.pixel(x, y)) > 200))
                box |= QRect(x, y, 1, 1);
    QVERIFY2(qAbs(box.width() - 120) <= 2 && qAbs(box.height() - 90) <= 2,
             qPrintable(u"%1x%2"_s.arg(box.width()).arg(box.height())));
    m_picture = box;
    // The table under "End": down the second cell beside its text, its top and bottom lines;
    // across it under the top line, its three vertical lines.
    const double left = rich->rect.left() + rich->gapX;
    const QLineF down(left + 103, m_picture.bottom() + 3, left + 103, rich->rect.bottom() - 2);
    const QList<double> rows = darkRuns(page, down.p1(), down.p2(), 1);
    QCOMPARE(rows.size(), 2);
    const double top = down.y1() + rows.first();
    const QLineF across(rich->rect.left() - 4, top + 3, rich->rect.right(), top + 3);
    const QList<double> columns = darkRuns(page, across.p1(), across.p2(), 1);
    QCOMPARE(columns.size(), 3);
    m_tableScans = {{down, rows}, {across, columns}};
}

void TestExportPictures::checkRichTable(const QImage &page, double scale, QPoint offset)
{
    for (const auto &[scan, expected] : std::as_const(m_tableScans)) {
        QList<double> widths;
        const QList<double> found = darkRuns(page, scan.p1(), scan.p2(), scale, offset, &widths);
        // each a single line of a pixel, not two side by side
        QVERIFY2(std::all_of(widths.begin(), widths.end(), [](double w) { return w < 1.4; }),
                 qPrintable(listed(widths)));
        bool same = found.size() == expected.size();
        for (qsizetype i = 0; same && i < found.size(); ++i)
            same = qAbs(found[i] - expected[i]) <= 2;
        QVERIFY2(same, qPrintable(u"lines at %1 where the page has them at %2"_s.arg(listed(found), listed(expected))));
    }
}

void TestExportPictures::checkRichPicture(const QImage &page, double scale, QPoint offset)
{
    const QPointF red = m_picture.center() - QPointF(0, m_picture.height() / 4);
    const QPointF blue = m_picture.center() + QPointF(0, m_picture.height() / 4);
    const QColor r = colourAt(page, red, scale, offset), b = colourAt(page, blue, scale, offset);
    QVERIFY2(near(r, Qt::red) && near(b, Qt::blue), qPrintable(r.name() + u' ' + b.name()));
    // Nothing of it outside: paper above and below.
    const QColor above = colourAt(page, m_picture.center() - QPointF(0, m_picture.height() / 2 + 8), scale, offset);
    QVERIFY2(near(above, Qt::white), qPrintable(above.name()));
}

void TestExportPictures::html()
{
    if (!haveTool("chromium"))
        READER_ABSENT("chromium is not installed");
    const QString path = m_dir.filePath(u"pictures.html"_s);
    const ExportResult result = exportReport(m_report, ExportFormat::Html, path);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The browser's picture of the page at three times its size, the page 8 pixels in.
    const QString shot = m_dir.filePath(u"shot.png"_s);
    const QSize page = m_report.pageSize(0).toSize();
    QStringList arguments{u"--headless"_s,
                          u"--disable-gpu"_s,
                          u"--hide-scrollbars"_s,
                          u"--user-data-dir="_s + m_dir.filePath(u"chromium-profile"_s),
                          u"--force-device-scale-factor=3"_s,
                          u"--screenshot="_s + shot,
                          u"--window-size=%1,%2"_s.arg(page.width() + 16).arg(page.height() + 16),
                          QUrl::fromLocalFile(path).toString()};
    if (geteuid() == 0)
        arguments.prepend(u"--no-sandbox"_s);
    runTool(QStandardPaths::findExecutable(u"chromium"_s), arguments, kReaderTimeoutMs);
    const QImage browser(shot);
    QVERIFY2(!browser.isNull(), "chromium took no screenshot");
    QCOMPARE(barcodesIn(shot), u"CODE-128:12345678"_s);
    checkRichPicture(browser, 3, QPoint(24, 24));
    checkRichTable(browser, 3, QPoint(24, 24));
}

void TestExportPictures::rtf()
{
    const QString office = QStandardPaths::findExecutable(u"soffice"_s);
    if (office.isEmpty() || !haveTool("pdftoppm"))
        READER_ABSENT("LibreOffice (libreoffice-writer-nogui) or poppler-utils are not installed");
    const QString path = m_dir.filePath(u"pictures.rtf"_s);
    const ExportResult result = exportReport(m_report, ExportFormat::Rtf, path);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // LibreOffice as the reader, with a profile of its own so that it runs beside any other.
    runTool(office,
            {u"-env:UserInstallation=file://"_s + m_dir.filePath(u"office-profile"_s), u"--headless"_s,
             u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, m_dir.path(), path},
            240000);
    const QString pdf = m_dir.filePath(u"pictures.pdf"_s);
    QVERIFY(QFile::exists(pdf));
    runTool(u"pdftoppm"_s, {u"-r"_s, u"288"_s, u"-png"_s, u"-singlefile"_s, pdf, m_dir.filePath(u"office"_s)},
            kReaderTimeoutMs);
    const QString png = m_dir.filePath(u"office.png"_s);
    const QImage page(png);
    QVERIFY(!page.isNull());
    QCOMPARE(barcodesIn(png), u"CODE-128:12345678"_s);
    checkRichPicture(page, 3, {});
    checkRichTable(page, 3, {});
}

// The exports place a line's text in pieces: beside a picture it stands where the page has
// it, on the baseline under the picture's top, not over the picture.
void TestExportPictures::textBesideAPicture()
{
    const PreparedReport r = prepared(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\pard\f0\fs20 Left )"
                                      R"({\pict\pngblip\picwgoal900\pichgoal900 )"
                                          + twoColoursPng().toHex() + R"(} Right\par})",
                                      {});
    const PreparedItem *rich = findItem(r, u"Rich1"_s).item;
    QVERIFY(rich);
    const QList<RichPicture> pictures = visibleRichPictures(*rich, rich->rect);
    QCOMPARE(pictures.size(), 1);
    const QRectF picture = pictures.first().rect;
    QCOMPARE(picture.size(), QSizeF(60, 60));
    const QList<RichLine> lines = visibleRichLines(*rich, rich->rect);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].fragments.first().text, u"Left "_s);
    QCOMPARE(lines[1].fragments.first().text, u" Right"_s);
    QVERIFY2(lines[0].rect.right() <= picture.left() + 0.5 && lines[1].rect.left() >= picture.right() - 0.5,
             qPrintable(u"%1 %2 %3"_s.arg(lines[0].rect.right()).arg(picture.left()).arg(lines[1].rect.left())));
    for (const RichLine &line : lines) {
        QVERIFY2(
            line.rect.height() < 20 && line.rect.bottom() > picture.bottom()
                && line.rect.bottom() < picture.bottom() + 6,
            qPrintable(
                u"%1 to %2, the picture to %3"_s.arg(line.rect.top()).arg(line.rect.bottom()).arg(picture.bottom())));
    }
    // On the page: "Right" to the right of the picture, at its bottom.
    const QImage page = r.renderPage(0);
    int ink = 0;
    for (int y = int(picture.bottom()) - 12; y < int(picture.bottom()) + 3; ++y)
        for (int x = int(lines[1].rect.left()); x < int(lines[1].rect.right()); ++x)
            ink += qGray(page.pixel(x, y)) < 100;
    QVERIFY(ink > 20);
}

void TestExportPictures::transparentPictureExact_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("palette");
    QTest::newRow("a hatch: one colour over nothing") << 2 << true;
    QTest::newRow("256 colours, a palette's most") << 256 << true;
    QTest::newRow("257 colours, in true colour") << 257 << false;
}

// A picture with transparent parts is written as PNG, with a palette where it has few
// colours: each pixel read back as it was drawn.
void TestExportPictures::transparentPictureExact()
{
    QFETCH(int, colours);
    QFETCH(bool, palette);
    QImage image(61, 37, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int i = (y * image.width() + x) / 3 % colours; // runs of three alike
            const QColor c = colours == 2 ? (i ? QColor(0, 0, 128, 200) : QColor(Qt::transparent))
                                          : QColor(i % 2 ? 200 : 10, i % 7 * 30, 90, 128 + i / 2 % 128);
            image.setPixel(x, y, qPremultiply(c.rgba()));
        }
    }
    PictureFiles files(90);
    const EncodedPicture encoded = files.encoded(image, QSizeF(image.size()));
    QVERIFY(encoded.png);
    QCOMPARE(encoded.bytes.at(25), palette ? 3 : 6); // IHDR's colour type: a palette, or RGBA
    const QImage read = QImage::fromData(encoded.bytes, "PNG");
    QCOMPARE(read.size(), image.size());
    QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestExportPictures)
#include "tst_exportpictures.moc"
