// The HTML export printed to PDF by the browsers people print it with: Chromium (its own
// --print-to-pdf) and Firefox ESR (over WebDriver BiDi, by puppeteer-core from
// tests/report/print): as many sheets as our PDF has pages, each of its page's paper, each
// page's text on its own sheet, bold drawn bold.

#include "preparetools.h"
#include "readertools.h"
#include "report/export/reportexporter.h"
#include "report/layout/preparer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kPrintScripts = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tests/report/print");
constexpr int kBrowserTimeoutMs = 180000;

struct Paper
{
    double widthMm, heightMm;
};

// One report page of a paper: its marker text, and a bold line under it.
QString pageXml(int n, const Paper &paper)
{
    const bool landscape = paper.widthMm > paper.heightMm;
    return uR"(<TfrxReportPage Name="Page%1" PaperWidth="%2" PaperHeight="%3" Orientation="%4" LeftMargin="10"
  RightMargin="10" TopMargin="10" BottomMargin="10"><TfrxReportTitle Name="Title%1" Left="0" Top="0" Width="400"
  Height="80"><TfrxMemoView Name="Marker%1" Left="0" Top="0" Width="400" Height="24" Font.Name="宋体"
  Font.Height="-16" Text="第%1页的文字"/><TfrxMemoView Name="Bold%1" Left="0" Top="30" Width="400" Height="24"
  Font.Name="宋体" Font.Height="-16" Font.Style="1" Text="超声检查报告单"/></TfrxReportTitle></TfrxReportPage>)"_s
        .arg(n)
        .arg(paper.widthMm)
        .arg(paper.heightMm)
        .arg(landscape ? u"poLandscape"_s : u"poPortrait"_s);
}

PreparedReport reportOf(const QList<Paper> &papers)
{
    QString xml = uR"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">)"_s;
    for (qsizetype i = 0; i < papers.size(); ++i)
        xml += pageXml(int(i + 1), papers[i]);
    auto report = readTemplate((xml + u"</TfrxReport>"_s).toUtf8());
    return report ? Preparer(*report, nullptr).prepare() : PreparedReport();
}

// The size of each page of a PDF in points, as pdfinfo gives it.
QList<QSizeF> pageSizes(const QString &pdf)
{
    static const QRegularExpression line(uR"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"_s);
    QList<QSizeF> out;
    for (const QRegularExpressionMatch &m :
         line.globalMatch(runTool(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"999"_s, pdf})))
        out.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    return out;
}

QString firefox()
{
    for (const char *name : {"firefox-esr", "firefox"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1StringView(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool havePuppeteer()
{
    return haveTool("node") && QFile::exists(kPrintScripts + u"/node_modules/puppeteer-core/package.json"_s);
}

} // namespace

class TestHtmlPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printed_data();
    void printed();

private:
    QString printWithChromium(const QString &html, const QString &pdf);
    QString printWithFirefox(const QString &html, const QString &pdf);

    QTemporaryDir m_dir;
};

void TestHtmlPrint::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!haveTool("pdfinfo") || !haveTool("pdftotext"))
        READER_ABSENT("poppler-utils is not installed");
}

// Chromium's own print to PDF, without the date and title it prints in the margins by default.
QString TestHtmlPrint::printWithChromium(const QString &html, const QString &pdf)
{
    if (!haveTool("chromium"))
        return u"chromium is not installed"_s;
    QStringList arguments{u"--headless"_s,
                          u"--disable-gpu"_s,
                          u"--user-data-dir="_s + m_dir.filePath(u"chromium"_s),
                          u"--no-pdf-header-footer"_s,
                          u"--print-to-pdf="_s + pdf,
                          QUrl::fromLocalFile(html).toString()};
    if (geteuid() == 0)
        arguments.prepend(u"--no-sandbox"_s);
    QProcess process;
    process.start(QStandardPaths::findExecutable(u"chromium"_s), arguments);
    process.waitForFinished(kBrowserTimeoutMs);
    return QFile::exists(pdf) ? QString()
                              : u"chromium printed nothing: "_s + QString::fromUtf8(process.readAllStandardError());
}

QString TestHtmlPrint::printWithFirefox(const QString &html, const QString &pdf)
{
    if (firefox().isEmpty())
        return u"firefox-esr is not installed"_s;
    if (!havePuppeteer())
        return u"puppeteer-core is not installed (npm ci in tests/report/print)"_s;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_dir.filePath(u"firefox-home"_s)); // its profile stays in the test's folder
    process.setProcessEnvironment(environment);
    process.start(
        u"node"_s,
        {kPrintScripts + u"/print.mjs"_s, u"firefox"_s, firefox(), QUrl::fromLocalFile(html).toString(), pdf});
    process.waitForFinished(kBrowserTimeoutMs);
    return QFile::exists(pdf) ? QString()
                              : u"firefox printed nothing: "_s + QString::fromUtf8(process.readAllStandardError());
}

void TestHtmlPrint::printed_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QList<Paper>>("papers");
    QTest::addColumn<bool>("sizesHold"); // false: each sheet only turned as its page is
    const QList<Paper> a4{{210, 297}, {210, 297}, {210, 297}};
    const QList<Paper> landscape{{297, 210}, {297, 210}};
    const QList<Paper> mixed{{210, 297}, {297, 210}, {148, 210}};
    for (const QString &browser : {u"chromium"_s, u"firefox"_s}) {
        QTest::addRow("%s: three A4 pages", qPrintable(browser)) << browser << a4 << true;
        QTest::addRow("%s: A4 landscape", qPrintable(browser)) << browser << landscape << true;
        // Firefox (153 ESR) prints every sheet of a document on the first page's paper size,
        // turned where a named page's size is landscape; the size of other named pages it ignores.
        QTest::addRow("%s: A4, A4 landscape and A5 mixed", qPrintable(browser))
            << browser << mixed << (browser == u"chromium");
    }
}

void TestHtmlPrint::printed()
{
    QFETCH(QString, browser);
    QFETCH(QList<Paper>, papers);
    QFETCH(bool, sizesHold);
    const PreparedReport report = reportOf(papers);
    QCOMPARE(report.pageCount(), int(papers.size()));
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"\\W+"_s), u"-"_s);
    const QString ours = m_dir.filePath(name + u".pdf"_s), html = m_dir.filePath(name + u".html"_s);
    QVERIFY(exportReport(report, ExportFormat::Pdf, ours, ExportOptions()).ok());
    QVERIFY(exportReport(report, ExportFormat::Html, html, ExportOptions()).ok());

    const QString printed = m_dir.filePath(name + u"-printed.pdf"_s);
    const QString why = browser == u"chromium" ? printWithChromium(html, printed) : printWithFirefox(html, printed);
    if (why.contains(u"printed nothing"))
        QFAIL(qPrintable(why));
    if (!why.isEmpty()) {
#if ZEDIREZOV_REQUIRE_FIXTURES
        QFAIL(qPrintable(why));
#else
        QSKIP(qPrintable(why));
#endif
    }

    // Sheet for page: the count and each paper, to the browsers' rounding of the page box to
    // their own units (Chromium gives A4 as 594.96 x 841.92 points, Firefox as 596 x 842).
    const QList<QSizeF> expected = pageSizes(ours), sheets = pageSizes(printed);
    QCOMPARE(expected.size(), papers.size());
    QCOMPARE(sheets.size(), expected.size());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const bool turned = sheets[i].width() > sheets[i].height(),
                   ourTurned = expected[i].width() > expected[i].height();
        QVERIFY2(turned == ourTurned, qPrintable(u"sheet %1 is not turned as its page"_s.arg(i + 1)));
        const bool sameSize = qAbs(sheets[i].width() - expected[i].width()) < 1.5
            && qAbs(sheets[i].height() - expected[i].height()) < 1.5;
        QVERIFY2(sameSize || !sizesHold,
                 qPrintable(u"sheet %1: %2 x %3 pt, our page %4 x %5 pt"_s.arg(i + 1)
                                .arg(sheets[i].width())
                                .arg(sheets[i].height())
                                .arg(expected[i].width())
                                .arg(expected[i].height())));
        const QString text = runTool(
            u"pdftotext"_s, {u"-f"_s, QString::number(i + 1), u"-l"_s, QString::number(i + 1), printed, u"-"_s});
        QVERIFY2(text.contains(u"第%1页的文字"_s.arg(i + 1)) && text.contains(u"超声检查报告单"_s), qPrintable(text));
        QCOMPARE(text.count(u"页的文字"_s), 1);
    }
}

QTEST_MAIN(TestHtmlPrint)
#include "tst_htmlprint.moc"
