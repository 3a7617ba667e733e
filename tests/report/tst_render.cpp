/*
 * Checks the report renderer by sampling pixels of finished images, and rich text by the plain
 * text of its prepared document. Most tests take the features.fr3 template through Preparer and
 * look items up by name, so sample points come from the prepared rectangles, not fixed page
 * positions. Those points are in pixels at 96 dpi, and the helpers scale them to the image's
 * resolution. The last two tests build a PreparedReport by hand, with no template or data.
 */
#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTextDocument>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// The template goes out through the parameter and lives as long as the caller's variable. The data
// provider ends with this function, so the prepared report has to stand without it.
PreparedReport prepareFeatures(std::unique_ptr<ReportTemplate> &report)
{
    report = loadData("features.fr3");
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    data.setValue(u"db"_s, u"findings"_s, u"肝脏大小正常"_s);
    return Preparer(*report, &data).prepare();
}

// Scales, then rounds to the nearest pixel: (48, 16) becomes (96, 32) at 192 dpi and (36, 12) at
// 72.
QColor at(const QImage &image, QPointF px96, double dpi)
{
    return image.pixelColor((px96 * (dpi / 96.0)).toPoint());
}

// Each channel is compared by itself and alpha is ignored. A red of 200 against 255 is 55 off: too
// far at the default 40, near enough at the 60 countNear passes.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The area is widened to whole pixels and clipped to the image, so one wholly off the image counts
// 0. The result is in image pixels and grows with the resolution.
int countNear(const QImage &image, const QRectF &r96, double dpi, const QColor &c)
{
    const QRect r = QRectF(r96.topLeft() * (dpi / 96), r96.size() * (dpi / 96)).toAlignedRect() & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(image.pixelColor(x, y), c, 60);
    return n;
}

} // namespace

class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void itemsAtAnyScale_data();
    void itemsAtAnyScale();
    void richTextWithItsExpression();
    void richTextWithoutDelimiters();
    void richTextFromAField_data();
    void richTextFromAField();
    void outsideThePaperIsCut();
    void hatchFarBeyondThePaper();
};

void TestRender::initTestCase()
{
    // QImage::save makes no directories, so the one for the PNG files must exist before the first
    // row runs.
    QDir(QStringLiteral(ZEDIREZOV_BINARY_DIR)).mkpath(u"report-png"_s);
}

void TestRender::itemsAtAnyScale_data()
{
    QTest::addColumn<double>("dpi");
    QTest::newRow("screen, 96 dpi") << 96.0;
    QTest::newRow("192 dpi") << 192.0;
    QTest::newRow("72 dpi") << 72.0;
}

void TestRender::itemsAtAnyScale()
{
    QFETCH(double, dpi);
    std::unique_ptr<ReportTemplate> report;
    const PreparedReport r = prepareFeatures(report);
    QCOMPARE(r.pageCount(), 1);
    const QImage image = r.renderPage(0, dpi);
    QCOMPARE(image.size(), (r.pageSize(0) * (dpi / 96)).toSize());
    image.save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/report-png/features-%1dpi.png").arg(int(dpi)));

    // The pictures: the right halves of the 32x16 fixtures are red, green and blue.
    const QRectF p1 = findItem(r, u"Picture1"_s).item->rect;
    const QRectF p2 = findItem(r, u"Picture2"_s).item->rect;
    const QRectF p3 = findItem(r, u"Picture3"_s).item->rect;
    // The fixture is 32 pixels wide, so a sample 48 across also needs the picture drawn larger
    // than its own size.
    QVERIFY(near(at(image, p1.topLeft() + QPointF(48, 16), dpi), Qt::red));
    QVERIFY(near(at(image, p1.topLeft() + QPointF(8, 16), dpi), Qt::white));
    QVERIFY(near(at(image, p2.topLeft() + QPointF(48, 16), dpi), Qt::green));
    QVERIFY(near(at(image, p3.topLeft() + QPointF(48, 16), dpi), Qt::blue));
    // The blue two-pixel frame, the green ellipse, the gradient from red to blue, the black line.
    const QRectF frame = findItem(r, u"hostname"_s).item->rect;
    // The strip reaches 1.5 pixels to either side of the box's left edge, at mid height.
    QVERIFY(countNear(image, QRectF(frame.left() - 1.5, frame.center().y() - 2, 3, 4), dpi, Qt::blue) > 0);
    QVERIFY(near(at(image, findItem(r, u"Shape1"_s).item->rect.center(), dpi), Qt::green));
    const QRectF gradient = findItem(r, u"Gradient1"_s).item->rect;
    // Two pixels in from the end the blend is still close to the pure colour: across a box 100
    // wide, a linear one has moved about 5 of 255.
    QVERIFY(near(at(image, gradient.topLeft() + QPointF(2, 10), dpi), Qt::red));
    QVERIFY(near(at(image, gradient.topRight() + QPointF(-2, 10), dpi), Qt::blue));
    const QLineF line = findItem(r, u"Line1"_s).item->line;
    QVERIFY(at(image, line.center(), dpi).lightness() < 180); // antialiased at small scales
    // The red title is drawn inside its box and nowhere else.
    const QRectF title = findItem(r, u"Title"_s).item->rect;
    // The floor of 50 serves every row, though at 72 dpi the same glyphs cover only about 56% of
    // the pixels they do at 96.
    QVERIFY(countNear(image, title, dpi, Qt::red) > 50);
    QCOMPARE(countNear(image, QRectF(0, title.bottom() + 1, 800, 20), dpi, Qt::red), 0);
    // The metafile and the chart draw nothing.
    QCOMPARE(countNear(image, findItem(r, u"Picture2"_s).item->rect.translated(140, 0), dpi, Qt::black), 0);
}

void TestRender::richTextWithItsExpression()
{
    std::unique_ptr<ReportTemplate> report;
    const PreparedReport r = prepareFeatures(report);
    const PreparedItem *rich = findItem(r, u"Rich1"_s).item;
    QVERIFY(rich && rich->document);
    QCOMPARE(rich->document->toPlainText().trimmed(), u"备注： 肝脏大小正常"_s);
    // At twice the screen's resolution: the Song face's thin strokes are grey at 96 dpi.
    const QImage image = r.renderPage(0, 192);
    QVERIFY(countNear(image, rich->rect, 192, Qt::black) > 30);
}

void TestRender::richTextWithoutDelimiters()
{
    auto report = loadData("features.fr3");
    // Set before preparing, which is when expressions are worked out. With this string the
    // bracketed expression is expected to stay as written, although its field has a value.
    report->findObject(u"Rich1")->setExpressionDelimiters(u"[]"_s);
    MapDataProvider data;
    data.setValue(u"db"_s, u"findings"_s, u"肝脏大小正常"_s);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(findItem(r, u"Rich1"_s).item->document->toPlainText().trimmed(), u"备注： [db.\"findings\"]"_s);
}

void TestRender::richTextFromAField_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    // The brackets in the value are data and must come through unevaluated.
    QTest::newRow("plain text") << QVariant(u"肝脏大小正常 [不算]"_s) << u"肝脏大小正常 [不算]"_s;
    // Each character is two escaped bytes in code page 936: b8 ce, then d4 e0. The closing
    // paragraph mark is why the test trims the text.
    QTest::newRow("RTF as the database gives it")
        << QVariant(u"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'b8\\'ce\\'d4\\'e0\\par}"_s)
        << u"肝脏"_s;
    QTest::newRow("NULL") << QVariant() << QString();
}

void TestRender::richTextFromAField()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    auto report = loadData("features.fr3");
    ReportObject *rich = report->findObject(u"Rich1");
    // Bound to a field, the object shows the field's value in place of its own text, so the
    // template's prefix is absent from the expected strings.
    rich->dataSetName = u"db"_s;
    rich->dataField = u"findings"_s;
    rich->setExpressionDelimiters(u"[]"_s);
    MapDataProvider data;
    data.setValue(u"db"_s, u"findings"_s, value);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(findItem(r, u"Rich1"_s).item->document->toPlainText().trimmed(), shown);
}

void TestRender::outsideThePaperIsCut()
{
    PreparedReport r;
    PreparedPage page;
    page.widthMm = 50;
    page.heightMm = 20;
    PreparedItem box;
    box.rect = QRectF(-100, 10, 400, 20); // wider than the paper on both sides
    box.fill = Qt::red;
    page.items.append(box);
    r.pages.append(page);
    QImage canvas(400, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // With this shift the box spans x 0 to 400 and y 60 to 80 on the canvas, the paper x 100 to
    // about 289. The samples at x 90 and 293 lie in the box but off the paper.
    p.translate(100, 50);
    r.paintPage(0, p);
    p.end();
    QCOMPARE(canvas.pixelColor(120, 70), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(90, 70), QColor(Qt::white));
    QCOMPARE(canvas.pixelColor(100 + int(r.pageSize(0).width()) + 5, 70), QColor(Qt::white));
}

// A hatch far larger than the paper draws the lines the paper shows, and only those.
void TestRender::hatchFarBeyondThePaper()
{
    const auto paint = [](const QRectF &rect) {
        PreparedReport r;
        PreparedPage page;
        page.widthMm = 50;
        page.heightMm = 20;
        PreparedItem box;
        box.rect = rect;
        box.fill = Qt::blue;
        box.brush = Qt::DiagCrossPattern;
        page.items.append(box);
        r.pages.append(page);
        return r.renderPage(0, 96);
    };
    const QImage paper = paint(QRectF(-8, -8, 400, 200));
    QElapsedTimer timer;
    timer.start();
    // Both corners are multiples of 8, the side of Qt's hatch tile (5e8 / 8 = 62,500,000), so a
    // hatch counted from either meets the paper in the same phase. Another offset could shift the
    // lines and break the comparison.
    const QImage huge = paint(QRectF(-5e8, -5e8, 1e9, 1e9));
    // The time must follow the paper's size: at a step of 8 pixels, a width of 1e9 would mean 125
    // million lines in one direction.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(huge, paper);
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
