// The text of an exported PDF, which the export writes in its own subsets of the faces: what
// poppler and mupdf read of it (each text once, ligatures as their letters), the faces embedded
// as subsets, the page as poppler draws it the same as the page QPdfWriter's own text gives,
// and the same bytes for the same pages whatever was exported before in the process.

#include "preparetools.h"
#include "readertools.h"
#include "report/export/reportexporter.h"
#include "report/layout/preparer.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

QByteArray memo(int n, int top, const QString &font, int style, const QString &text, const QString &more = {})
{
    return uR"(<TfrxMemoView Name="Memo%1" Left="40" Top="%2" Width="600" Height="40" Font.Name="%3"
               Font.Height="-24" Font.Style="%4" %5 Text="%6"/>)"_s.arg(n)
        .arg(top)
        .arg(font)
        .arg(style)
        .arg(more, text)
        .toUtf8();
}

// A rich view of findings as the workstation stores them: RTF in 宋体, a bold heading, a red
// word, two paragraphs wrapped into several lines, a larger size.
QByteArray richView(int top,
                    const QByteArray &body = "{\\b \\'b3\\'ac\\'c9\\'f9\\'cb\\'f9\\'bc\\'fb}\\'a3\\'ba"
                                             " liver {\\cf1 normal} size, the outline smooth and the echo even"
                                             " throughout, no mass seen.\\par\\fs32 Conclusion: normal\\par")
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\f0\\fs21 "
        + body + "}";
    return "<TfrxRichView Name=\"Rich" + QByteArray::number(top) + "\" Left=\"40\" Top=\"" + QByteArray::number(top)
        + "\" Width=\"300\" Height=\"120\" GapX=\"2\" GapY=\"1\" PropData=\"" + richPropData(rtf) + "\"/>";
}

PreparedReport prepared(const QByteArray &objects)
{
    auto report = titlePageWith(objects, 1000);
    return report ? Preparer(*report, nullptr).prepare() : PreparedReport();
}

// A page of texts in the faces that stand in for the Windows fonts, bold, turned, clipped, coloured.
QByteArray mixedPage()
{
    return memo(1, 20, u"宋体"_s, 0, u"超声所见：肝脏大小正常，双顶径86mm。"_s)
        + memo(2, 70, u"宋体"_s, 1, u"江宁市第一人民医院"_s)
        + memo(3, 120, u"黑体"_s, 0, u"检查结论：未见异常"_s, u"Font.Color=\"255\""_s)
        + memo(4, 170, u"Arial"_s, 0, u"office finally affluent, 36.6 °C"_s)
        + memo(5, 220, u"Arial"_s, 1, u"Bold Heading"_s, u"HAlign=\"haCenter\""_s)
        + memo(6, 270, u"Times New Roman"_s, 2, u"Italic line of the findings"_s)
        + memo(7, 320, u"楷体"_s, 0, u"医师签名"_s, u"Rotation=\"90\""_s)
        + uR"(<TfrxMemoView Name="Clipped" Left="40" Top="600" Width="60" Height="12" Font.Name="Arial"
              Font.Height="-24" Text="cut at the box"/>)"_s.toUtf8()
        + memo(8, 650, u"Batang"_s, 0, u"검사 결과"_s)
        // QPdfWriter's own made-up bold (its glyphs twice) is not how the export draws it: plain here.
        + richView(700,
                   "\\'b3\\'ac\\'c9\\'f9\\'cb\\'f9\\'bc\\'fb liver {\\cf1 normal} size, the outline smooth.\\par"
                   "\\fs32 Conclusion: normal\\par");
}

// The page painted by QPdfWriter with its own text, as the export painted it before it wrote its text itself.
bool qtPdf(const PreparedReport &report, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    const PreparedPage &page = report.pages[0];
    writer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.scale(1200 / 96.0, 1200 / 96.0);
    report.paintPage(0, painter);
    return painter.end();
}

QImage poppler(const QString &pdf)
{
    if (!runTool(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-png"_s, u"-singlefile"_s, pdf, pdf.chopped(4)}).isEmpty())
        return {};
    return QImage(pdf.chopped(4) + u".png"_s).convertToFormat(QImage::Format_Grayscale8);
}

struct Word
{
    QString text;
    QRectF box;
};

QList<Word> words(const QString &pdf)
{
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<Word> out;
    for (const auto &m : word.globalMatch(runTool(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s}))) {
        out.append({m.captured(5),
                    QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPdfText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readBack_data();
    void readBack();
    void drawnAsQtDraws();
    void sameBytes();

private:
    QString exported(const PreparedReport &report, const QString &name);

    QTemporaryDir m_dir;
};

void TestPdfText::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *tool : {"pdftotext", "pdffonts", "pdftoppm", "mutool"}) {
        if (!haveTool(tool))
            READER_ABSENT("poppler-utils and mupdf-tools are not installed");
    }
}

QString TestPdfText::exported(const PreparedReport &report, const QString &name)
{
    const QString path = m_dir.filePath(name + u".pdf"_s);
    ExportOptions options;
    options.created = QDateTime(QDate(2024, 3, 4), QTime(8, 18, 17));
    const ExportResult result = exportReport(report, ExportFormat::Pdf, path, options);
    return result.ok() ? path : QString();
}

void TestPdfText::readBack_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("style"); // 1 bold, 2 italic, 4 underlined
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("face"); // in the name pdffonts gives the embedded face
    QTest::newRow("宋体") << u"宋体"_s << 0 << u"超声所见：肝脏大小正常，双顶径86mm。"_s << u"UMingCN"_s;
    QTest::newRow("宋体, bold made up") << u"宋体"_s << 1 << u"江宁市第一人民医院"_s << u"UMingCN"_s;
    QTest::newRow("黑体, outlines of cubic curves") << u"黑体"_s << 0 << u"检查结论：未见异常"_s << u"CJK"_s;
    QTest::newRow("Arial, ligatures") << u"Arial"_s << 0 << u"office finally affluent"_s << u"LiberationSans"_s;
    QTest::newRow("Arial bold") << u"Arial"_s << 1 << u"Bold Heading 36.6"_s << u"LiberationSans-Bold"_s;
    QTest::newRow("Batang, Hangul with a blank") << u"Batang"_s << 0 << u"검사 결과"_s << u"NanumMyeongjo"_s;
    QTest::newRow("underlined, drawn by QPdfWriter") << u"Arial"_s << 4 << u"underlined words"_s << u"LiberationSans"_s;
    QTest::newRow("a rich view")
        << QString() << 0
        << u"超声所见： liver normal size, the outline smooth and the echo even throughout, no mass "
           "seen. Conclusion: normal"_s
        << u"UMingCN"_s;
}

void TestPdfText::readBack()
{
    QFETCH(QString, font);
    QFETCH(int, style);
    QFETCH(QString, text);
    QFETCH(QString, face);
    const QString pdf = exported(prepared(font.isEmpty() ? richView(20) : memo(1, 20, font, style, text)), u"read"_s);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(runTool(u"pdftotext"_s, {pdf, u"-"_s}).simplified(), text);
    const QString mupdf = runTool(u"mutool"_s, {u"draw"_s, u"-F"_s, u"txt"_s, u"-o"_s, u"-"_s, pdf});
    QCOMPARE(mupdf.simplified(), text);
    const QStringList fonts = runTool(u"pdffonts"_s, {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(fonts.size(), 1);
    QVERIFY2(fonts[0].contains(face), qPrintable(fonts[0]));
    // Embedded with its map to Unicode; the export's own subsets are named as such.
    QVERIFY2(fonts[0].contains(QRegularExpression(u"\\byes\\s+(yes|no)\\s+yes\\s+\\d+\\s+\\d+\\s*$"_s)),
             qPrintable(fonts[0]));
    // Lines in plain faces are the export's own forms; decorated ones are QPdfWriter's text.
    QCOMPARE(fileBytes(pdf).contains("/Subtype /Form"), style != 4);
    if (style != 4) {
        QVERIFY2(fonts[0].contains(QRegularExpression(u"^[A-Z]{6}\\+.*\\byes\\s+yes\\s+yes\\b"_s)),
                 qPrintable(fonts[0]));
        QVERIFY2(QFileInfo(pdf).size() < 40000,
                 qPrintable(QString::number(QFileInfo(pdf).size()))); // a subset, not the face
    }
}

// Poppler draws the export's text where, and as, it draws the text QPdfWriter writes itself,
// and boxes its words the same.
void TestPdfText::drawnAsQtDraws()
{
    const PreparedReport report = prepared(mixedPage());
    const QString ours = exported(report, u"ours"_s);
    QVERIFY(!ours.isEmpty());
    const QString qt = m_dir.filePath(u"qt.pdf"_s);
    QVERIFY(qtPdf(report, qt));
    const QImage a = poppler(ours), b = poppler(qt);
    QVERIFY(!a.isNull() && a.size() == b.size());
    int ink = 0, apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y), *q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            ink += q[x] < 128;
            apart += std::abs(p[x] - q[x]) > 96;
        }
    }
    qInfo("%d of %d dark pixels apart", apart, ink);
    QVERIFY2(ink > 2000 && apart <= ink / 100, qPrintable(u"%1 of %2 dark pixels apart"_s.arg(apart).arg(ink)));
    const QList<Word> mine = words(ours), theirs = words(qt);
    QCOMPARE(mine.size(), theirs.size());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        // QPdfWriter names a blank of a Chinese or Korean face as a tab, which joins the words
        // around it; ligatures it names as their ligature characters.
        if (mine[i].text != theirs[i].text)
            continue;
        const QRectF d(mine[i].box.topLeft() - theirs[i].box.topLeft(),
                       mine[i].box.bottomRight() - theirs[i].box.bottomRight());
        QVERIFY2(std::abs(d.left()) < 0.2 && std::abs(d.top()) < 0.2 && std::abs(d.width()) < 0.2
                     && std::abs(d.height()) < 0.2,
                 qPrintable(mine[i].text));
    }
    QVERIFY(runTool(u"pdftotext"_s, {ours, u"-"_s}).contains(u"office finally affluent"_s));
}

// The faces' glyphs are kept for the process; a file holds only its own, in the order it uses
// them, so that it is the same whatever the process exported before.
void TestPdfText::sameBytes()
{
    const PreparedReport first = prepared(memo(1, 20, u"宋体"_s, 1, u"超声所见：肝脏大小正常"_s)
                                          + memo(2, 70, u"Arial"_s, 0, u"Liver"_s));
    const PreparedReport other = prepared(mixedPage());
    const QByteArray before = fileBytes(exported(first, u"first"_s));
    QVERIFY(!before.isEmpty());
    QVERIFY(!fileBytes(exported(other, u"other"_s)).isEmpty());
    QCOMPARE(fileBytes(exported(first, u"again"_s)), before);
}

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
