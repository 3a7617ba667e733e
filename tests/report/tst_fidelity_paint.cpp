#include "preparetools.h"
#include "report/layout/preparer.h"
#include "report/export/reportexporter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// The objects prepared in the title band, 400 px tall, of a one-page template.
PreparedReport prepareObjects(const QString &objects)
{
    const auto report = titlePageWith(objects.toUtf8(), 400);
    return report ? Preparer(*report, nullptr).prepare() : PreparedReport();
}

// The image's pixel under a point given in 96-dpi pixels.
QColor at(const QImage &image, QPointF px96, double dpi)
{
    const QPointF p = px96 * (dpi / 96.0);
    return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

bool dark(const QImage &image, QPointF px96, double dpi)
{
    return at(image, px96, dpi).lightness() < 170;
}

// The dark runs met going from a to b (in 96-dpi pixels), sampled at the image's own pixels.
int darkRuns(const QImage &image, QPointF a, QPointF b, double dpi)
{
    const int steps = int(QLineF(a, b).length() * dpi / 96.0);
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i <= steps; ++i) {
        const bool d = dark(image, a + (b - a) * (double(i) / steps), dpi);
        runs += d && !inRun;
        inRun = d;
    }
    return runs;
}

// The page as pdftoppm draws the written PDF at that resolution; null when the tool is missing.
QImage pdfPage(const PreparedReport &r, const QString &dir, double dpi)
{
    const QString pdf = dir + u"/hatch.pdf"_s;
    if (!exportReport(r, ExportFormat::Pdf, pdf).ok())
        return {};
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-png"_s, u"-singlefile"_s, pdf, dir + u"/hatch"_s});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QImage(dir + u"/hatch.png"_s);
}

} // namespace

class TestFidelityPaint : public QObject
{
    Q_OBJECT

private slots:
    void templateOrder_data();
    void templateOrder();
    void transparentShapes_data();
    void transparentShapes();
    void hatchCells_data();
    void hatchCells();
    void unsupportedKeepTheirBox_data();
    void unsupportedKeepTheirBox();

private:
    QTemporaryDir m_dir;
};

void TestFidelityPaint::templateOrder_data()
{
    // A red line at y 50 under or over a green shape from y 40; a blue memo at y 60.
    const QString line = uR"(<TfrxLineView Name="Line1" Left="20" Top="50" Width="200" Height="0" Frame.Typ="4"
        Frame.Color="255" Frame.Width="3"/>)"_s;
    const QString shape =
        uR"(<TfrxShapeView Name="Shape1" Left="10" Top="40" Width="220" Height="60" Color="65280"/>)"_s;
    const QString memo =
        uR"(<TfrxMemoView Name="Memo1" Left="100" Top="60" Width="60" Height="20" Color="16711680"/>)"_s;
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("a shape after a line covers it") << line + shape << QPointF(120, 50) << QColor(Qt::green);
    QTest::newRow("a line after a shape is over it") << shape + line << QPointF(120, 50) << QColor(Qt::red);
    QTest::newRow("a shape after a lower memo covers it") << memo + shape << QPointF(130, 70) << QColor(Qt::green);
    QTest::newRow("a lower memo after a shape is over it") << shape + memo << QPointF(130, 70) << QColor(Qt::blue);
}

void TestFidelityPaint::templateOrder()
{
    QFETCH(QString, objects);
    QFETCH(QPointF, point);
    QFETCH(QColor, expected);
    const PreparedReport r = prepareObjects(objects);
    QCOMPARE(r.pageCount(), 1);
    const QImage image = r.renderPage(0, 96);
    QVERIFY2(near(at(image, point, 96), expected), qPrintable(at(image, point, 96).name()));
}

void TestFidelityPaint::transparentShapes_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("no colour") << QString() << QColor(Qt::blue);
    QTest::newRow("clNone") << u"Color=\"536870911\""_s << QColor(Qt::blue);
    QTest::newRow("clNone as the back colour") << u"Fill.BackColor=\"536870911\""_s << QColor(Qt::blue);
    QTest::newRow("green") << u"Color=\"65280\""_s << QColor(Qt::green);
    QTest::newRow("white") << u"Color=\"16777215\""_s << QColor(Qt::white);
}

void TestFidelityPaint::transparentShapes()
{
    QFETCH(QString, colour);
    QFETCH(QColor, expected);
    const QString under =
        uR"(<TfrxMemoView Name="Under" Left="0" Top="0" Width="300" Height="200" Color="16711680"/>)"_s;
    const QString shape = uR"(<TfrxShapeView Name="Shape1" Left="50" Top="50" Width="100" Height="80" %1/>)"_s.arg(
        colour);
    const PreparedReport r = prepareObjects(under + shape);
    QCOMPARE(r.pageCount(), 1);
    const QImage image = r.renderPage(0, 96);
    QVERIFY2(near(at(image, QPointF(100, 90), 96), expected), qPrintable(at(image, QPointF(100, 90), 96).name()));
    QVERIFY(dark(image, QPointF(50, 90), 96)); // its outline, black by default
}

void TestFidelityPaint::hatchCells_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("across"); // dark runs along a row of the box, between horizontal lines
    QTest::addColumn<int>("down");   // and along a column, between vertical lines
    QTest::addColumn<int>("slope");  // 1: lines fall from left to right, -1: they rise, 0: none
    const struct
    {
        const char *style;
        int across, down, slope;
    } styles[] = {{"bsHorizontal", 0, 10, 0}, {"bsVertical", 10, 0, 0},    {"bsCross", 10, 10, 0},
                  {"bsFDiagonal", 10, 10, 1}, {"bsBDiagonal", 10, 10, -1}, {"bsDiagCross", 20, 20, 0}};
    for (const auto &s : styles) {
        for (const char *output : {"image 96 dpi", "image 192 dpi", "image 300 dpi", "PDF"}) {
            QTest::addRow("%s, %s", s.style, output)
                << QString::fromLatin1(s.style) << QString::fromLatin1(output) << s.across << s.down << s.slope;
        }
    }
}

void TestFidelityPaint::hatchCells()
{
    QFETCH(QString, style);
    QFETCH(QString, output);
    QFETCH(int, across);
    QFETCH(int, down);
    QFETCH(int, slope);
    // An 80 px box on the page's 8 px grid, as a memo and as a shape.
    const PreparedReport r = prepareObjects(uR"(<TfrxMemoView Name="Memo1" Left="80" Top="80" Width="80" Height="80"
        BrushStyle="%1"/><TfrxShapeView Name="Shape1" Left="240" Top="80" Width="80" Height="80" BrushStyle="%1"
        Frame.Width="0"/>)"_s.arg(style));
    QCOMPARE(r.pageCount(), 1);
    double dpi = 96;
    QImage image;
    if (output == u"PDF") {
        if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("poppler-utils are not installed");
        QVERIFY(m_dir.isValid());
        image = pdfPage(r, m_dir.path(), dpi);
    } else {
        dpi = output.section(u' ', 1, 1).toDouble();
        image = r.renderPage(0, dpi);
    }
    QVERIFY(!image.isNull());
    for (const double left : {80.0, 240.0}) {
        // Rows and columns 2 px past a grid line: the two diagonals cross them 4 px apart.
        QCOMPARE(darkRuns(image, QPointF(left + 0.5, 122.5), QPointF(left + 79.5, 122.5), dpi), across);
        QCOMPARE(darkRuns(image, QPointF(left + 2.5, 80.5), QPointF(left + 2.5, 159.5), dpi), down);
        if (slope == 0)
            continue;
        // From the middle of a line on that row, it goes on 2 px lower and 2 px to the side.
        QPointF on(left + 0.5, 122.5);
        while (!dark(image, on, dpi) && on.x() < left + 40)
            on.rx() += 96.0 / dpi;
        QPointF end = on;
        while (dark(image, end, dpi) && end.x() < left + 40)
            end.rx() += 96.0 / dpi;
        on = (on + end - QPointF(96.0 / dpi, 0)) / 2; // between its first and last dark pixel
        QVERIFY(dark(image, on + QPointF(2 * slope, 2), dpi));
        QVERIFY(!dark(image, on + QPointF(-2 * slope, 2), dpi));
    }
}

void TestFidelityPaint::unsupportedKeepTheirBox_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("chart") << u"TfrxChartView"_s;
    QTest::newRow("cross-table") << u"TfrxDBCrossView"_s;
}

void TestFidelityPaint::unsupportedKeepTheirBox()
{
    QFETCH(QString, className);
    const PreparedReport r = prepareObjects(uR"(<%1 Name="Thing1" Left="40" Top="60" Width="200" Height="100"
        Frame.Typ="15" Frame.Color="255" Frame.Width="2" Color="65280"/>)"_s.arg(className));
    QCOMPARE(r.pageCount(), 1);
    const Found thing = findItem(r, u"Thing1"_s);
    QVERIFY(thing.item);
    QCOMPARE(thing.item->rect, QRectF(40, 60, 200, 100));
    const QImage image = r.renderPage(0, 96);
    QVERIFY(near(at(image, QPointF(140, 110), 96), Qt::green));
    QVERIFY(near(at(image, QPointF(40, 110), 96), Qt::red));
    QCOMPARE(r.errors.filter(u"Thing1"_s).size(), 1);
}

QTEST_MAIN(TestFidelityPaint)
#include "tst_fidelity_paint.moc"
