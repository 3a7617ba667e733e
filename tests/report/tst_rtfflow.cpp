// The RTF export read by the programs people open it with: the readers that follow the
// text flow (pandoc, unrtf, AbiWord) get the texts in reading order, and LibreOffice, which
// lays out the frames, puts every word where our PDF has it, on its own page.

#include "preparetools.h"
#include "readertools.h"
#include "report/export/reportexporter.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");
constexpr double kPtPerMm = 72 / 25.4;

// The six-picture A4 demo report, its findings over three pages.
PreparedReport demoReport()
{
    QString error;
    auto report = TemplateReader::load(kTemplates + u"/a4p6.fr3"_s, &error);
    if (!report)
        qFatal("%s", qPrintable(error));
    MapDataProvider data;
    for (const char *column : {"sex", "age", "ageunit", "csid", "songjianpart", "patientsource", "bednum", "zhuyuannum",
                               "menzhennum", "shenqingdoc", "jianchapart", "linchuanzhenduan", "jianyi", "jianchadoc",
                               "baogaodoc", "shenhedoc", "baogaoriqi"})
        data.setValue(u"db"_s, QString::fromLatin1(column), QString());
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    data.setValue(u"db"_s, u"age"_s, u"62"_s);
    QString findings;
    for (int i = 1; i <= 110; ++i)
        findings += u"第%1段：肝脏大小形态正常，包膜光滑，实质回声均匀。\\par "_s.arg(i);
    data.setValue(u"db"_s, u"jinchasuojian"_s, QString(u"{\\rtf1\\ansi "_s + findings + u"}"_s));
    data.setValue(u"db"_s, u"jianchajielun"_s, u"肝胆未见明显异常"_s);
    report->findObject(u"hostname"_s)->setText(u"示范市第一人民医院"_s);
    return Preparer(*report, &data).prepare();
}

// Turned texts and hatches, which no reader draws from RTF's own controls, and texts on fills.
PreparedReport turnedAndHatched()
{
    QByteArray objects;
    const int angles[] = {90, 180, 270};
    for (int i = 0; i < 3; ++i)
        objects += QByteArray(R"(<TfrxMemoView Name="Turned)") + QByteArray::number(angles[i]) + R"(" Left=")"
            + QByteArray::number(40 + i * 140) + R"(" Top="40" Width="120" Height="120" Rotation=")"
            + QByteArray::number(angles[i])
            + R"(" HAlign="haCenter" VAlign="vaCenter" Font.Name="Arial" Font.Height="-24" Font.Style="1" Text="WWWW"/>)";
    objects +=
        R"(<TfrxMemoView Name="Hatched" Left="80" Top="240" Width="80" Height="80" BrushStyle="bsCross"/>)"
        R"(<TfrxShapeView Name="HatchedShape" Left="240" Top="240" Width="80" Height="80" BrushStyle="bsFDiagonal" Frame.Width="0"/>)"
        // texts on a fill of their own and over a filled shape
        R"(<TfrxMemoView Name="Filled" Left="400" Top="240" Width="160" Height="40" Color="12632256" Text="Grey"/>)"
        R"(<TfrxShapeView Name="Under" Left="400" Top="300" Width="160" Height="40" Color="12632256" Frame.Width="0"/>)"
        R"(<TfrxMemoView Name="Over" Left="400" Top="300" Width="160" Height="40" Text="Over"/>)"
        // a box just as high as its lines, the last at its bottom edge
        R"(<TfrxMemoView Name="Long" Left="600" Top="240" Width="120" Height="80" Font.Name="Arial" )"
        R"(Font.Height="-13" Text="first&#13;&#10;second&#13;&#10;third&#13;&#10;fourth&#13;&#10;fifth"/>)";
    const auto report = titlePageWith(objects, 400);
    return report ? Preparer(*report, nullptr).prepare() : PreparedReport();
}

QString flat(QString text)
{
    return text.remove(QRegularExpression(u"\\s"_s));
}

struct Word
{
    QString text;
    QPointF topLeft; // in points
};

// The words of each page of a PDF as pdftotext -bbox places them.
QList<QList<Word>> pdfWords(const QString &pdf)
{
    static const QRegularExpression page(u"<page "_s);
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"_s);
    QList<QList<Word>> pages;
    for (const QString &line : runTool(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s}).split(u'\n')) {
        if (line.contains(page))
            pages.append(QList<Word>());
        const auto m = word.match(line);
        if (m.hasMatch() && !pages.isEmpty())
            pages.last().append(
                {m.captured(3).replace(u"&amp;"_s, u"&"_s), {m.captured(1).toDouble(), m.captured(2).toDouble()}});
    }
    return pages;
}

// A word up to where digits start or end: LibreOffice sets a blank there between Chinese
// and digits, which splits a word of ours in several.
QString leading(const QString &word)
{
    qsizetype n = 1;
    while (n < word.size() && word[n].isDigit() == word[0].isDigit())
        ++n;
    return word.left(n);
}

// The distance in millimetres from a word to the nearest word that starts the same, or -1.
double nearest(const Word &word, const QList<Word> &among)
{
    double best = -1;
    for (const Word &w : among) {
        if (leading(w.text) != leading(word.text))
            continue;
        const QPointF d = w.topLeft - word.topLeft;
        const double mm = std::max(qAbs(d.x()), qAbs(d.y())) / kPtPerMm;
        if (best < 0 || mm < best)
            best = mm;
    }
    return best;
}

// Dark pixels in a box of a page picture at 96 dpi.
int darkPixels(const QImage &image, const QRect &box)
{
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
    return n;
}

// The dark runs along a row of a page picture.
int darkRuns(const QImage &image, int y, int left, int right)
{
    int runs = 0;
    bool inside = false;
    for (int x = left; x <= right; ++x) {
        const bool dark = qGray(image.pixel(x, y)) < 170;
        runs += dark && !inside;
        inside = dark;
    }
    return runs;
}

} // namespace

class TestRtfFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flowReaders_data();
    void flowReaders();
    void abiwordConverts();
    void office();
    void officeTurnedAndHatched();
    void officeRealTemplates_data();
    void officeRealTemplates();

private:
    QString exported(const PreparedReport &report, const QString &name);
    QString officePdf(const QString &rtf);

    QTemporaryDir m_dir;
    PreparedReport m_report;
    QString m_rtf;
    QString m_pdf; // our own PDF of the same report
};

void TestRtfFlow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_dir.setAutoRemove(!qEnvironmentVariableIsSet("ZEDIREZOV_KEEP_EXPORTS")); // to look at what was written
    m_report = demoReport();
    QCOMPARE(m_report.pageCount(), 3);
    m_rtf = exported(m_report, u"report"_s);
    m_pdf = m_dir.filePath(u"ours.pdf"_s);
    QVERIFY(exportReport(m_report, ExportFormat::Pdf, m_pdf, ExportOptions()).ok());
}

QString TestRtfFlow::exported(const PreparedReport &report, const QString &name)
{
    const QString path = m_dir.filePath(name + u".rtf"_s);
    const ExportResult result = exportReport(report, ExportFormat::Rtf, path, ExportOptions());
    if (!result.ok())
        qWarning("%s", qPrintable(result.error));
    return path;
}

QString TestRtfFlow::officePdf(const QString &rtf)
{
    // A profile of its own, so that it runs beside any other LibreOffice.
    runTool(QStandardPaths::findExecutable(u"soffice"_s),
            {u"-env:UserInstallation=file://"_s + m_dir.filePath(u"office-profile"_s), u"--headless"_s,
             u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, m_dir.filePath(u"office"_s), rtf},
            240000);
    return m_dir.filePath(u"office/"_s + QFileInfo(rtf).completeBaseName() + u".pdf"_s);
}

void TestRtfFlow::flowReaders_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QStringList>("arguments"); // the file last
    QTest::addColumn<QString>("outFile");       // where the text lands; empty: standard output
    QTest::newRow("pandoc") << u"pandoc"_s << QStringList{u"-f"_s, u"rtf"_s, u"-t"_s, u"plain"_s} << QString();
    QTest::newRow("unrtf") << u"unrtf"_s << QStringList{u"--html"_s} << QString();
    QTest::newRow("abiword") << u"abiword"_s << QStringList{u"--to=txt"_s, u"-o"_s, u"abiword.txt"_s}
                             << u"abiword.txt"_s;
}

void TestRtfFlow::flowReaders()
{
    QFETCH(QString, reader);
    QFETCH(QStringList, arguments);
    QFETCH(QString, outFile);
    if (!haveTool(reader.toLatin1().constData()))
        READER_ABSENT("pandoc, unrtf or abiword is not installed");
    if (!outFile.isEmpty())
        arguments[arguments.size() - 1] = m_dir.filePath(outFile);
    QProcess process;
    process.start(reader, arguments + QStringList{m_rtf});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit); // AbiWord crashed on the floating text boxes
    QCOMPARE(process.exitCode(), 0);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    if (!outFile.isEmpty()) {
        QFile file(m_dir.filePath(outFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(file.readAll());
    }
    if (reader == u"unrtf") { // its characters as HTML references
        text.remove(QRegularExpression(u"<[^>]*>"_s));
        static const QRegularExpression reference(u"&#(\\d+);"_s);
        QString decoded;
        qsizetype at = 0;
        for (const auto &m : reference.globalMatch(text)) {
            decoded += text.mid(at, m.capturedStart() - at) + QChar(m.captured(1).toInt());
            at = m.capturedEnd();
        }
        text = decoded + text.mid(at);
    }
    text = flat(text);
    // The name, the findings and the conclusion in reading order, no character lost.
    qsizetype at = 0;
    for (const QString &expected : {u"示范市第一人民医院"_s, u"姓名：王芳"_s, u"年龄：62"_s,
                                    u"第1段：肝脏大小形态正常，包膜光滑，实质回声均匀。"_s, u"第2段："_s, u"第60段："_s,
                                    u"第110段：肝脏大小形态正常"_s, u"肝胆未见明显异常"_s}) {
        const qsizetype found = text.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + u" is missing after what came before, in:\n"_s + text.left(2000)));
        at = found + expected.size();
    }
}

void TestRtfFlow::abiwordConverts()
{
    if (!haveTool("abiword") || !haveTool("pdfinfo"))
        READER_ABSENT("abiword or poppler-utils is not installed");
    const QString pdf = m_dir.filePath(u"abiword.pdf"_s);
    QProcess process;
    process.start(u"abiword"_s, {u"--to=pdf"_s, u"-o"_s, pdf, m_rtf});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(runTool(u"pdfinfo"_s, {pdf}).contains(QRegularExpression(u"Pages:\\s+[1-9]"_s)));
}

void TestRtfFlow::office()
{
    if (!haveTool("soffice") || !haveTool("pdftotext"))
        READER_ABSENT("LibreOffice (libreoffice-writer-nogui) or poppler-utils are not installed");
    const QString pdf = officePdf(m_rtf);
    QVERIFY(QFile::exists(pdf));
    const QList<QList<Word>> ours = pdfWords(m_pdf);
    const QList<QList<Word>> theirs = pdfWords(pdf);
    QCOMPARE(theirs.size(), ours.size());
    for (int p = 0; p < ours.size(); ++p) {
        // Each page's footer on its own page; every word of ours where ours is, on the same page.
        QString pageText;
        for (const Word &w : theirs[p])
            pageText += w.text;
        QVERIFY2(pageText.contains(u"第%1页共3页"_s.arg(p + 1)), qPrintable(pageText));
        int placed = 0;
        QStringList lost;
        for (const Word &w : ours[p]) {
            const double mm = nearest(w, theirs[p]);
            if (mm < 0) {
                lost.append(w.text);
                continue;
            }
            QVERIFY2(mm <= 2,
                     qPrintable(u"page %1: %2 is %3 mm from where our PDF has it"_s.arg(p + 1).arg(w.text).arg(mm)));
            ++placed;
        }
        QVERIFY2(placed >= ours[p].size() * 9 / 10,
                 qPrintable(u"page %1: %2 of %3 words found, not %4"_s.arg(p + 1)
                                .arg(placed)
                                .arg(ours[p].size())
                                .arg(lost.join(u' '))));
    }
}

void TestRtfFlow::officeTurnedAndHatched()
{
    if (!haveTool("soffice") || !haveTool("pdftoppm"))
        READER_ABSENT("LibreOffice (libreoffice-writer-nogui) or poppler-utils are not installed");
    const PreparedReport report = turnedAndHatched();
    QCOMPARE(report.pageCount(), 1);
    const QString pdf = officePdf(exported(report, u"turned"_s));
    QVERIFY(QFile::exists(pdf));
    runTool(u"pdftoppm"_s, {u"-r"_s, u"96"_s, u"-png"_s, u"-singlefile"_s, pdf, m_dir.filePath(u"turned"_s)});
    const QImage office(m_dir.filePath(u"turned.png"_s));
    QVERIFY(!office.isNull());
    const QImage page = report.renderPage(0);
    // Each turned text drawn, upside down too, and as much ink as ours in its box.
    for (const char *name : {"Turned90", "Turned180", "Turned270"}) {
        const QRect box = findItem(report, QString::fromLatin1(name)).item->rect.toAlignedRect();
        const int expected = darkPixels(page, box);
        const int found = darkPixels(office, box);
        QVERIFY2(expected > 100 && qAbs(found - expected) < expected / 4,
                 qPrintable(u"%1: %2 dark pixels, ours %3"_s.arg(QLatin1StringView(name)).arg(found).arg(expected)));
    }
    // The hatches crossed by as many lines as ours, not a flat grey.
    for (const char *name : {"Hatched", "HatchedShape"}) {
        const QRectF box = findItem(report, QString::fromLatin1(name)).item->rect;
        const int y = qRound(box.center().y()) / 8 * 8 + 4; // between the lines of the page's 8 px grid
        const int expected = darkRuns(page, y, qRound(box.left()) + 1, qRound(box.right()) - 2);
        QVERIFY(expected >= 8);
        const int found = darkRuns(office, y, qRound(box.left()) + 1, qRound(box.right()) - 2);
        QVERIFY2(qAbs(found - expected) <= 1,
                 qPrintable(u"%1: %2 lines, ours %3"_s.arg(QLatin1StringView(name)).arg(found).arg(expected)));
    }
    // Every word of ours there, the last line of the long box too.
    const QString ours = m_dir.filePath(u"turned-ours.pdf"_s);
    QVERIFY(exportReport(report, ExportFormat::Pdf, ours, ExportOptions()).ok());
    const QList<QList<Word>> theirs = pdfWords(pdf);
    for (const Word &w : pdfWords(ours).value(0)) {
        if (w.text != u"WWWW") // the turned texts are pictures
            QVERIFY2(nearest(w, theirs.value(0)) >= 0, qPrintable(w.text + u" is missing"_s));
    }
    // Beside a text's words the grey under it, not the white LibreOffice gives a frame of its own.
    for (const char *name : {"Filled", "Over"}) {
        const PreparedItem *item = findItem(report, QString::fromLatin1(name)).item;
        const QPoint beside(qRound(item->rect.right()) - 8,
                            qRound(item->rect.top() + item->gapY + item->lineHeight / 2));
        const QColor c = office.pixelColor(beside);
        QVERIFY2(qAbs(c.red() - 192) < 30 && qAbs(c.blue() - 192) < 30,
                 qPrintable(QLatin1StringView(name) + u": "_s + c.name()));
    }
}

void TestRtfFlow::officeRealTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts"); // whole in the page, though our renderer squeezes some
    QTest::addColumn<int>("foundPercent");  // of our PDF's words found: turned texts are pictures
    QTest::newRow("monthly sheet, squeezed title")
        << u"cn-ticket__MonthReprots.fr3"_s << QStringList{u"财务月度收支平衡表"_s} << 90;
    QTest::newRow("turned texts, hatches") << u"demo__rotation_fills_shapes.fr3"_s << QStringList() << 40;
    QTest::newRow("GBK and UTF-8 values, Song face") << u"cn-lis__report_Cur.fr3"_s << QStringList() << 90;
    QTest::newRow("Cyrillic tables") << u"ru-hosp__F49MOD.fr3"_s << QStringList() << 90;
    QTest::newRow("Hangeul, pictures, shapes") << u"kr-bme__report_result_big.fr3"_s << QStringList() << 90;
    // 9.75 pt, which RTF's half points round to 10: without a scale the words drifted 4 mm.
    QTest::newRow("long lines of 13 px text") << u"demo__64.FR3"_s << QStringList() << 90;
}

void TestRtfFlow::officeRealTemplates()
{
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    QFETCH(int, foundPercent);
    if (!haveTool("soffice") || !haveTool("pdftotext"))
        READER_ABSENT("LibreOffice (libreoffice-writer-nogui) or poppler-utils are not installed");
    const QString path = QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/") + file;
    if (!QFile::exists(path))
        FIXTURE_ABSENT("the real templates are not at hand");
    QString error;
    auto t = TemplateReader::load(path, &error);
    QVERIFY2(t, qPrintable(error));
    const PreparedReport report = Preparer(*t, nullptr).prepare();
    const QString name = QFileInfo(file).completeBaseName();
    const QString pdf = officePdf(exported(report, name));
    QVERIFY(QFile::exists(pdf));
    const QList<QList<Word>> theirs = pdfWords(pdf);
    QCOMPARE(theirs.size(), report.pageCount());
    const QString ourPdf = m_dir.filePath(name + u"-ours.pdf"_s);
    QVERIFY(exportReport(report, ExportFormat::Pdf, ourPdf, ExportOptions()).ok());
    const QList<QList<Word>> ours = pdfWords(ourPdf);
    QString all;
    for (const QList<Word> &page : theirs)
        for (const Word &w : page)
            all += w.text;
    for (const QString &text : texts)
        QVERIFY2(all.contains(text), qPrintable(text + u" is not whole in:\n"_s + all));
    // The words LibreOffice places within 2 mm of ours, nearly all of them found.
    int words = 0, found = 0;
    for (int p = 0; p < ours.size(); ++p) {
        for (const Word &w : ours[p]) {
            const double mm = nearest(w, theirs[p]);
            QVERIFY2(mm <= 2,
                     qPrintable(u"page %1: %2 is %3 mm from where our PDF has it"_s.arg(p + 1).arg(w.text).arg(mm)));
            ++words;
            found += mm >= 0;
        }
    }
    QVERIFY2(found * 100 >= words * foundPercent, qPrintable(u"%1 of %2 words found"_s.arg(found).arg(words)));
}

QTEST_MAIN(TestRtfFlow)
#include "tst_rtfflow.moc"
