/*
 * Builds small templates as XML text, prepares them through the report engine and checks what a
 * reader would see. Each test follows one path: the XML is read into a template, Preparer lays it
 * out, and the prepared pages are rendered at 96 dpi so that item rectangles serve directly as
 * pixel coordinates. The script test also exports a PDF and compares the text pdftotext gives
 * back. The tests share helpers but no state, so they can run in any order.
 */
#include "preparetools.h"
#include "report/export/reportexporter.h"
#include "report/layout/preparer.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

// The merged parts of the engine together: a template's script changing memos
// that carry HTML tags, and a script-filled text in a band that may not split.

namespace {

QString xmlText(const QString &s)
{
    // Escaping comes first: done after the replacement, it would turn the & of each reference into
    // &amp;. The line breaks are written as references because an XML parser turns a literal
    // newline in an attribute into a space, which would run the script's lines together.
    QString out = s.toHtmlEscaped();
    out.replace(u'\n', u"&#13;&#10;"_s);
    return out;
}

// An A4 page with a title band (never split) holding `objects`, a summary band
// holding the conclusion, and the script.
std::unique_ptr<ReportTemplate> templateWith(const QString &script, const QString &objects)
{
    // Both values go in with one arg() call, so a % sequence inside the script or the objects is
    // not taken for a placeholder. The script is escaped here, but `objects` is inserted as it
    // stands and must already be valid XML.
    const QString xml = uR"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.8.27" ScriptLanguage="PascalScript" ScriptText.Text="%1">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="Title1" Left="0" Top="0" Width="718" Height="60" Stretched="True">%2</TfrxReportTitle>
<TfrxReportSummary Name="Summary1" Left="0" Top="100" Width="718" Height="30">
<TfrxMemoView Name="Conclusion" Left="0" Top="0" Width="400" Height="20" Font.Name="Arial" Font.Height="-13" Text="Conclusion"/>
</TfrxReportSummary></TfrxReportPage></TfrxReport>)"_s.arg(xmlText(script), objects);
    QString error;
    auto report = TemplateReader::read(xml.toUtf8(), &error);
    // The reason is printed here because the caller gets only the pointer. It is null on failure
    // and must be checked before use.
    if (!report)
        qWarning("%s", qPrintable(error));
    return report;
}

QString run(const QString &tool, const QStringList &arguments)
{
    // A tool that fails to start, runs past 30 seconds or exits with an error gives an empty
    // string, which then fails the caller's comparison with the expected text.
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether the page has strongly red pixels inside `box` (96-dpi pixels).
bool hasRed(const QImage &image, const QRectF &box)
{
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            // One pixel is enough. The limits leave room for smoothed glyph edges, yet reject
            // black text and pale pink fringes.
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

// "Line 1 Line 2 ... Line count", as pdftotext reads numbered lines.
QString numberedLines(int count, const QString &word = u"Line"_s)
{
    // For a count of 3 and "word" this gives "word 1 word 2 word 3", with no space at the end, to
    // match text that has been through simplified().
    QStringList out;
    for (int n = 1; n <= count; ++n)
        out << u"%1 %2"_s.arg(word).arg(n);
    return out.join(u' ');
}

// A page's BackPicture.PropData: "Data" as binary, the graphic's class name, then the PNG.
QString backPicturePropData(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The first byte is the length of the class name: 0x0d is 13, the letters of TdxSmartImage. It
    // must change along with the name.
    const QByteArray payload = QByteArray("\x0dTdxSmartImage") + png;
    // The literal is split after \x04 because D and a are hex digits, and the escape would
    // otherwise swallow them.
    QByteArray data = QByteArray("\x04"
                                 "Data"
                                 "\x0a");
    // The payload's size, class name included, as four bytes with the lowest first: 300 is 0x12C
    // and becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        data += char((quint32(payload.size()) >> (8 * i)) & 0xff);
    return QString::fromLatin1((data + payload).toHex().toUpper());
}

} // namespace

class TestFidelityMix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptOnMergedParts_data();
    void scriptOnMergedParts();
    void backPictureUnderItsFields();
    void systemColoursOnPage_data();
    void systemColoursOnPage();
};

void TestFidelityMix::initTestCase()
{
    // A skip in initTestCase skips the whole class, so the picture and colour tests do not run
    // either, though they never call pdftotext.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void TestFidelityMix::scriptOnMergedParts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("shown"); // what pdftotext reads over all pages, white space squeezed
    // A lower bound only: a row with 1 does not check that the report stays on one page.
    QTest::addColumn<int>("minPages");
    QTest::addColumn<bool>("red"); // Memo1 drawn in red on the first page

    // The tags are written as character references, so after parsing the attribute holds
    // <b>Abnormal</b> value. The script must define the handler named in OnBeforePrint.
    const QString memoHtml = uR"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="40" Font.Name="Arial"
        Font.Height="-16" AllowHTMLTags="True" OnBeforePrint="Memo1OnBeforePrint" Text="&#60;b&#62;Abnormal&#60;/b&#62; value"/>)"_s;
    QTest::newRow("script colours an HTML memo")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Memo1.Font.Color := clRed;\nend;\n\nbegin\nend."_s
        << memoHtml << u"Abnormal value Conclusion"_s << 1 << true;
    // Only the word "script" is red here, which is enough for hasRed. The tags must not show up in
    // the text read back.
    QTest::newRow("script sets HTML text")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Memo1.Text := '<i>Set</i> by <font color=\"#FF0000\">script</font>';\nend;\n\nbegin\nend."_s
        << memoHtml << u"Set by script Conclusion"_s << 1 << true;

    const QString findings = uR"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="20" Font.Name="Arial"
        Font.Height="-13" StretchMode="smActualHeight" OnBeforePrint="Memo1OnBeforePrint" Text=""/>)"_s;
    // Ninety lines of a 13 px font need at least 90 x 13 = 1170 px, while the 277 mm between the
    // margins are about 1047 px, so the text must run on to a second page without losing or
    // repeating a line.
    QTest::newRow("script fills a band taller than a page")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nvar i: Integer;\nbegin\n  for i := 1 to 90 do\n    Memo1.Memo.Add('Line ' + IntToStr(i));\nend;\n\nbegin\nend."_s
        << findings << numberedLines(90) + u" Conclusion"_s << 2 << false;

    QStringList htmlLines;
    for (int n = 1; n <= 90; ++n)
        htmlLines << u"&#60;b&#62;Line&#60;/b&#62; %1"_s.arg(n);
    QTest::newRow("HTML text in a band taller than a page")
        << u"begin\nend."_s
        << uR"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="20" Font.Name="Arial" Font.Height="-13"
        AllowHTMLTags="True" StretchMode="smActualHeight" Text="%1"/>)"_s.arg(htmlLines.join(u"&#60;br&#62;"_s))
        << numberedLines(90) + u" Conclusion"_s << 2 << false;
    // The handler of a memo in the title changes an object of the summary band, so the expected
    // text ends without "Conclusion".
    QTest::newRow("script hides the conclusion")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Conclusion.Visible := False;\nend;\n\nbegin\nend."_s
        << memoHtml << u"Abnormal value"_s << 1 << false;
    QTest::newRow("script text in a memo stretched to the band's bottom")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nvar i: Integer;\nbegin\n  for i := 1 to 40 do\n    Memo1.Memo.Add('Line ' + IntToStr(i));\nend;\n\nbegin\nend."_s
        << uR"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="20" Font.Name="Arial" Font.Height="-13"
        StretchMode="smMaxHeight" OnBeforePrint="Memo1OnBeforePrint" Text=""/>)"_s
        << numberedLines(40) + u" Conclusion"_s << 1 << false;
    // The script reads the text back and appends to it 60 times. Justifying widens the gaps
    // between words, which simplified() squeezes again before the comparison.
    QTest::newRow("justified HTML text set by the script")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nvar i: Integer;\nbegin\n  Memo1.Text := '';\n  for i := 1 to 60 do\n    Memo1.Text := Memo1.Text + '<u>word</u> ' + IntToStr(i) + ' ';\nend;\n\nbegin\nend."_s
        << uR"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20" Font.Name="Arial" Font.Height="-13"
        AllowHTMLTags="True" HAlign="haBlock" StretchMode="smActualHeight" OnBeforePrint="Memo1OnBeforePrint" Text=""/>)"_s
        << numberedLines(60, u"word"_s) + u" Conclusion"_s << 1 << false;
}

void TestFidelityMix::scriptOnMergedParts()
{
    QFETCH(QString, script);
    QFETCH(QString, objects);
    QFETCH(QString, shown);
    QFETCH(int, minPages);
    QFETCH(bool, red);

    const auto report = templateWith(script, objects);
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u" | "_s)));
    QVERIFY(r.pageCount() >= minPages);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"mix.pdf"_s);
    QVERIFY(exportReport(r, ExportFormat::Pdf, pdf).ok());
    // simplified() turns line breaks and the form feeds between pages into single spaces, so the
    // expected text need not know where lines or pages break.
    QCOMPARE(run(u"pdftotext"_s, {pdf, u"-"_s}).simplified(), shown);

    const Found memo = findItem(r, u"Memo1"_s);
    QVERIFY(memo.item);
    // Compared both ways: rows with false also prove that no red appears where none was asked for.
    QCOMPARE(hasRed(r.renderPage(memo.page, 96), memo.item->rect), red);
}

// A form drawn as the page's back picture: its boxes lie where the page's objects
// are placed, inside the margins, so each value prints in its box.
void TestFidelityMix::backPictureUnderItsFields()
{
    // 190 x 277 mm, the printable area of A4 with 10 mm margins, at 2 px/mm; one red
    // box at 50..90 mm across and 100..110 mm down.
    QImage form(380, 554, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it must be filled before the box is drawn.
    form.fill(Qt::white);
    // The temporary painter ends with this statement, so the drawing is finished before the image
    // is saved as PNG.
    QPainter(&form).fillRect(QRect(100, 200, 80, 20), Qt::red);
    const QString xml = uR"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.8.27"><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10"
 RightMargin="10" TopMargin="10" BottomMargin="10" BackPicture.PropData="%1">
<TfrxMemoView Name="Field" Left="%2" Top="%3" Width="%4" Height="%5" Font.Name="Arial" Font.Height="-13" Text="value"/>
</TfrxReportPage></TfrxReport>)"_s.arg(backPicturePropData(form))
                            .arg(50 * PxPerMm)
                            .arg(100 * PxPerMm)
                            .arg(40 * PxPerMm)
                            .arg(10 * PxPerMm);
    QString error;
    const auto report = TemplateReader::read(xml.toUtf8(), &error);
    QVERIFY2(report, qPrintable(error));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QCOMPARE(r.pageCount(), 1);
    const Found field = findItem(r, u"Field"_s);
    QVERIFY(field.item);
    const QImage page = r.renderPage(0, 96);
    const QRectF box = field.item->rect;
    // Opposite corners, 3 px inside to keep clear of the edges, catch a shift or a wrong scale.
    // Were the picture laid from the paper's edge, its box would end 110 mm down, just where the
    // field begins, and the first corner would miss it.
    for (const QPointF corner : {box.topLeft() + QPointF(3, 3), box.bottomRight() - QPointF(3, 3)}) {
        const QColor c = page.pixelColor(corner.toPoint());
        QVERIFY2(c.red() > 200 && c.green() < 60,
                 qPrintable(u"(%1, %2) is %3"_s.arg(corner.x()).arg(corner.y()).arg(c.name())));
    }
    // The margins hold nothing of the form.
    QCOMPARE(page.pixelColor(QPoint(int(5 * PxPerMm), int(150 * PxPerMm))), QColor(Qt::white));
}

void TestFidelityMix::systemColoursOnPage_data()
{
    // Written as a signed 32-bit number: -16777201 is 0xFF00000F, where the high byte marks a
    // system colour and the low byte, 15, is its index.
    QTest::addColumn<QString>("color"); // a memo's Color: a Windows system colour
    QTest::addColumn<QColor>("drawn");  // in the classic palette
    // A group header's fill in ru-hosp__F49MOD, with clWindowText on it.
    QTest::newRow("clGradientActiveCaption") << u"-16777189"_s << QColor(16, 132, 208);
    QTest::newRow("clGradientInactiveCaption") << u"-16777188"_s << QColor(181, 181, 181);
    QTest::newRow("clBtnFace") << u"-16777201"_s << QColor(192, 192, 192);
    QTest::newRow("clInfoBk") << u"-16777192"_s << QColor(255, 255, 225);
}

void TestFidelityMix::systemColoursOnPage()
{
    QFETCH(QString, color);
    QFETCH(QColor, drawn);
    // With no margins the memo covers x 100 to 400 and y 10 to 32 of the page itself. Its text is
    // only blanks, so no glyph can lie over the fill.
    const QString xml = uR"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.8.27"><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="0"
 RightMargin="0" TopMargin="0" BottomMargin="0"><TfrxReportTitle Name="Title1" Left="0" Top="0" Width="793" Height="40">
<TfrxMemoView Name="Memo1" Left="100" Top="10" Width="300" Height="22" Color="%1" Font.Color="-16777208"
 Font.Name="Arial" Font.Height="-13" Text="   "/></TfrxReportTitle></TfrxReportPage></TfrxReport>)"_s.arg(color);
    QString error;
    const auto report = TemplateReader::read(xml.toUtf8(), &error);
    QVERIFY2(report, qPrintable(error));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // The point is well inside the memo, away from its edges, so the colour is compared exactly,
    // without a tolerance.
    QCOMPARE(r.renderPage(0, 96).pixelColor(250, 20), drawn);
}

QTEST_MAIN(TestFidelityMix)
#include "tst_fidelity_mix.moc"
