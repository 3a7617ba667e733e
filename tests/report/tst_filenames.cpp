// The names of exported files: what each file system holds, names cut to fit 255 bytes at a
// character boundary with their numbers and extensions kept, and long names written.
#include "report/export/filenames.h"
#include "report/export/reportexporter.h"
#include "report/render/preparedreport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;

namespace {

// Two A4 pages with a line of text each.
PreparedReport twoPages()
{
    // Put together by hand, without a template. Two pages are the least with which the image
    // formats write a second, numbered file.
    PreparedReport report;
    for (const QString &text : {u"第一页"_s, u"第二页"_s}) {
        PreparedPage page;
        PreparedItem item;
        item.type = PreparedItem::Type::Text;
        item.rect = QRectF(40, 40, 300, 30);
        item.lines = {text};
        page.items.append(item);
        report.pages.append(page);
    }
    return report;
}

// A name of `bytes` bytes of UTF-8: Chinese, one to three ASCII letters to make up the count.
QString nameOfBytes(qsizetype bytes)
{
    // The ASCII letters make up the remainder so that the rest divides by 3: for 243 bytes, 3
    // letters and 80 characters of 3 bytes. At least one byte is needed.
    const qsizetype ascii = 1 + (bytes - 1) % 3;
    return QString(ascii, u'a') + QString((bytes - ascii) / 3, u'王');
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are included so that a temporary file left behind shows even if its name
    // starts with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The tests follow a name on its way to disc: cleaned of characters a file system refuses, cut to
// a number of bytes, fitted with its number and extension, spread over the pages, and finally used
// for a real export. The limit counts UTF-8 bytes, not characters, which is why most rows use 王,
// at 3 bytes each.
class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void baseNames_data();
    void baseNames();
    void cut_data();
    void cut();
    void fitted_data();
    void fitted();
    void pageFiles_data();
    void pageFiles();
    void longNamesWritten_data();
    void longNamesWritten();
};

void TestFileNames::baseNames_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("portable");
    QTest::newRow("the report's time") << u"2024-3-4 8:18:17王芳"_s << u"2024-3-4 8:18:17王芳"_s
                                       << u"2024-3-4 8.18.17王芳"_s;
#ifdef Q_OS_WIN
    QTest::newRow("Windows' characters") << u"a\\b/c*d?e\"f<g>h|i"_s << u"a_b_c_d_e_f_g_h_i"_s
                                         << u"a_b_c_d_e_f_g_h_i"_s;
#else
    // Here only the slash is replaced in the local name. The portable name must come out the same
    // as in the other branch, whatever system it is made on.
    QTest::newRow("Windows' characters") << u"a\\b/c*d?e\"f<g>h|i"_s << u"a\\b_c*d?e\"f<g>h|i"_s
                                         << u"a_b_c_d_e_f_g_h_i"_s;
#endif
    // The dots may stay: with the slashes replaced, the result is a single name and no longer a
    // path.
    QTest::newRow("no way out of the folder") << u"/../../x"_s << u"_.._.._x"_s << u"_.._.._x"_s;
    QTest::newRow("control characters") << u"王\t芳\n\r"_s << u"王_芳__"_s << u"王_芳__"_s;
    QTest::newRow("DEL and C1 controls") << u"a\u007Fb\u0085c\u009Bd"_s << u"a_b_c_d"_s << u"a_b_c_d"_s;
    // Bidirectional controls are removed without an underscore in their place, unlike the control
    // characters above.
    QTest::newRow("right-to-left override") << u"王芳\u202Egpj.exe"_s << u"王芳gpj.exe"_s << u"王芳gpj.exe"_s;
    QTest::newRow("every bidirectional control")
        << u"a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl"_s << u"abcdefghijkl"_s
        << u"abcdefghijkl"_s;
    QTest::newRow("trailing dot and space") << u"王芳. "_s << u"王芳. "_s << u"王芳"_s;
    // The colon becomes a dot, as in 8.18.17, and the dot now at the end is dropped, so the
    // replacing has to come before the trimming.
    QTest::newRow("a time at the end") << u"王芳 8:"_s << u"王芳 8:"_s << u"王芳 8"_s;
    QTest::newRow("empty") << QString() << u"_"_s << u"_"_s;
    QTest::newRow("dot") << u"."_s << u"_"_s << u"_"_s;
    // The portable rule trims both dots and then fills the empty name with "_", while the local
    // rule replaces each dot.
    QTest::newRow("two dots") << u".."_s << u"__"_s << u"_"_s;
    QTest::newRow("only blanks") << u"   "_s << u"   "_s << u"_"_s;
    QTest::newRow("CON") << u"CON"_s << u"_CON"_s << u"_CON"_s;
    // A device name counts in either case and up to the first dot, so an extension does not make
    // it usable; a leading "_" does.
    QTest::newRow("nul with an extension") << u"nul.2024"_s << u"_nul.2024"_s << u"_nul.2024"_s;
    QTest::newRow("COM9 and a time") << u"COM9.8:18"_s << u"_COM9.8:18"_s << u"_COM9.8.18"_s;
    QTest::newRow("LPT with a superscript one") << u"LPT¹"_s << u"_LPT¹"_s << u"_LPT¹"_s;
    QTest::newRow("CON before a trailing dot") << u"CON."_s << u"_CON."_s << u"_CON"_s;
    QTest::newRow("COM0 is no device") << u"COM0"_s << u"COM0"_s << u"COM0"_s;
    QTest::newRow("a name ending in a device") << u"王芳CON"_s << u"王芳CON"_s << u"王芳CON"_s;
    // 100 characters of 3 bytes: 83 are kept, 249 bytes, room for ".html" and "_files".
    QTest::newRow("300 bytes") << QString(100, u'王') << QString(83, u'王') << QString(83, u'王');
    // The cut at 249 bytes leaves the blank at the end, and the portable name must lose it.
    // Trimming only before the cut would miss it.
    QTest::newRow("cut before a blank") << QString(248, u'a') + u" bcd"_s << QString(248, u'a') + u" "_s
                                        << QString(248, u'a');
}

void TestFileNames::baseNames()
{
    QFETCH(QString, suggested);
    QFETCH(QString, local);
    QFETCH(QString, portable);
    QCOMPARE(safeFileBaseName(suggested), local);
    QCOMPARE(safeFileBaseName(suggested, NameRule::Portable), portable);
    // The 6 bytes left free are the length of "_files", the longest ending added to a base name
    // here.
    QVERIFY(fileNameBytes(portable) <= kMaxFileNameBytes - 6);
}

void TestFileNames::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("cut");
    QTest::newRow("fits") << u"王芳"_s << 6 << u"王芳"_s;
    QTest::newRow("not inside a Chinese character") << u"王芳"_s << 5 << u"王"_s;
    // The emoji takes 4 bytes and two UTF-16 units. With 4 bytes allowed, "a" leaves room for 3,
    // so the pair is dropped whole.
    QTest::newRow("not inside a surrogate pair") << u"a\U0001F600b"_s << 4 << u"a"_s;
    QTest::newRow("a surrogate pair whole") << u"a\U0001F600b"_s << 5 << u"a\U0001F600"_s;
    // "ae" would fit into 3 bytes, but the accent, 2 bytes more, belongs to the "e", so both go.
    // With 4 bytes both stay.
    QTest::newRow("a letter with its mark") << u"ae\u0301x"_s << 3 << u"a"_s;
    QTest::newRow("the mark kept with it") << u"ae\u0301x"_s << 4 << u"ae\u0301"_s;
    QTest::newRow("nothing fits") << u"王"_s << 2 << QString();
}

void TestFileNames::cut()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, cut);
    QCOMPARE(cutToBytes(text, bytes), cut);
    QVERIFY(cut.toUtf8().size() <= bytes);
}

void TestFileNames::fitted_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("last"); // the name of the last file
    // 100 characters are 300 bytes, more than a name can have with any extension.
    const QString long300 = QString(100, u'王');
    QTest::newRow("short") << u"王芳"_s << int(ExportFormat::Jpeg) << 3 << QString() << u"王芳-3.jpg"_s;
    QTest::newRow("pdf") << long300 << int(ExportFormat::Pdf) << 3 << QString() << QString(83, u'王') + u".pdf"_s;
    QTest::newRow("html and its folder") << long300 << int(ExportFormat::Html) << 1 << QString()
                                         << QString(83, u'王') + u".html"_s;
    // The number is kept at the cost of the text: 82 characters are 246 bytes, and " (2).pdf" adds
    // 8, which makes 254. One more character would make 257.
    QTest::newRow("numbered") << long300 << int(ExportFormat::Pdf) << 1 << u" (2)"_s
                              << QString(82, u'王') + u" (2).pdf"_s;
    // Room is kept for the longest page number: 243 + 5 + 3 + 4 bytes. All pages share the one
    // base name, so it is fitted for page 12 from the start.
    QTest::newRow("twelve pages") << long300 << int(ExportFormat::Jpeg) << 12 << u" (10)"_s
                                  << QString(81, u'王') + u" (10)-12.jpg"_s; // 255 bytes
}

void TestFileNames::fitted()
{
    QFETCH(QString, baseName);
    QFETCH(int, format);
    QFETCH(int, pages);
    QFETCH(QString, number);
    QFETCH(QString, last);
    const QString first = fittedBaseName(baseName, ExportFormat(format), pages, number) + u'.'
        + formatExtension(ExportFormat(format));
    // Only these two formats write a file per page; the others put all pages into one.
    const bool images = ExportFormat(format) == ExportFormat::Bmp || ExportFormat(format) == ExportFormat::Jpeg;
    const QStringList names = exportFileNames(first, ExportFormat(format), pages);
    QCOMPARE(names.size(), images ? pages : 1);
    // A fitted name must pass through unchanged. If exportFileNames() had to shorten it again, the
    // first file would not have the name that was chosen.
    QCOMPARE(names.first(), first);
    QCOMPARE(names.last(), last);
    for (const QString &name : names) {
        QVERIFY2(name.toUtf8().size() <= kMaxFileNameBytes, qPrintable(name));
        QVERIFY(name.contains(number));
    }
    if (ExportFormat(format) == ExportFormat::Html) // NAME_files
        QVERIFY(QFileInfo(first).completeBaseName().toUtf8().size() + 6 <= kMaxFileNameBytes);
}

void TestFileNames::pageFiles_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("pdf: one file of all pages")
        << u"/out/王芳.pdf"_s << int(ExportFormat::Pdf) << 3 << QStringList{u"/out/王芳.pdf"_s};
    QTest::newRow("tiff: one file of all pages")
        << u"X.tif"_s << int(ExportFormat::Tiff) << 2 << QStringList{u"X.tif"_s};
    QTest::newRow("jpeg: one a page, in its folder")
        << u"/out/王芳.jpg"_s << int(ExportFormat::Jpeg) << 3
        << QStringList{u"/out/王芳.jpg"_s, u"/out/王芳-2.jpg"_s, u"/out/王芳-3.jpg"_s};
    // The page number goes before the last extension only, so the dot inside the name stays where
    // it is.
    QTest::newRow("bmp: a name alone") << u"a.b.bmp"_s << int(ExportFormat::Bmp) << 2
                                       << QStringList{u"a.b.bmp"_s, u"a.b-2.bmp"_s};
    // Even without pages the list has one name, so callers can take the first.
    QTest::newRow("jpeg of no pages: its name")
        << u"X.jpg"_s << int(ExportFormat::Jpeg) << 0 << QStringList{u"X.jpg"_s};
    QTest::newRow("no extension") << u"/out/X"_s << int(ExportFormat::Jpeg) << 2
                                  << QStringList{u"/out/X"_s, u"/out/X-2"_s};
}

// One rule names the pages for the image export and for the batch tool's claims.
void TestFileNames::pageFiles()
{
    QFETCH(QString, target);
    QFETCH(int, format);
    QFETCH(int, pages);
    QFETCH(QStringList, files);
    QCOMPARE(exportFileNames(target, ExportFormat(format), pages), files);
}

void TestFileNames::longNamesWritten_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bytes"); // of the target's name
    QTest::addColumn<bool>("written");
    // These lengths run up to the limit of 255. At 255 a JPEG's first name fits, but the second
    // page's "-2" needs a shorter base.
    for (const int bytes : {247, 248, 250, 255}) {
        QTest::addRow("pdf, %d bytes", bytes) << int(ExportFormat::Pdf) << bytes << true;
        QTest::addRow("jpeg, %d bytes", bytes) << int(ExportFormat::Jpeg) << bytes << true;
    }
    QTest::newRow("tiff, 255 bytes") << int(ExportFormat::Tiff) << 255 << true;
    QTest::newRow("rtf, 255 bytes") << int(ExportFormat::Rtf) << 255 << true;
    QTest::newRow("bmp, 255 bytes") << int(ExportFormat::Bmp) << 255 << true;
    QTest::newRow("html, 250 bytes") << int(ExportFormat::Html) << 250 << true;
    QTest::newRow("pdf, 256 bytes") << int(ExportFormat::Pdf) << 256 << false;
    QTest::newRow("html, 256 bytes") << int(ExportFormat::Html) << 256 << false;
}

// A name the disc holds is written however long, beside its temporary file; one it cannot hold
// is refused with that reason before anything is written, never "No such file or directory".
void TestFileNames::longNamesWritten()
{
    QFETCH(int, format);
    QFETCH(int, bytes);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString extension = u'.' + formatExtension(ExportFormat(format));
    // The extension is ASCII, so its length in characters is also its length in bytes. For 255
    // bytes and ".pdf", the rest is 251 bytes: 2 letters and 83 characters.
    const QString name = nameOfBytes(bytes - extension.size()) + extension;
    QCOMPARE(name.toUtf8().size(), bytes);
    const ExportResult result = exportReport(twoPages(), ExportFormat(format), dir.filePath(name));
    QCOMPARE(result.ok(), written);
    if (!written) {
        QVERIFY2(result.error.contains(u"文件名太长（%1 字节"_s.arg(bytes)), qPrintable(result.error));
        QVERIFY(!result.error.contains(u"No such file"_s));
        // An empty folder shows that the refusal came before the target or a temporary file was
        // created.
        QCOMPARE(entriesOf(dir.path()), QStringList());
        return;
    }
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QStringList expected{name};
    if (ExportFormat(format) == ExportFormat::Jpeg || ExportFormat(format) == ExportFormat::Bmp) {
        // value(1) gives an empty string if there is no second name, so the next check fails
        // instead of reading past the list.
        const QString second = exportFileNames(name, ExportFormat(format), 2).value(1);
        QVERIFY(second.endsWith(u"-2"_s + extension));
        QVERIFY(second.toUtf8().size() <= kMaxFileNameBytes);
        expected.append(second);
    }
    QStringList files;
    for (const QString &file : result.files)
        files.append(QFileInfo(file).fileName());
    // Compared before sorting, since the result must list the files in page order.
    QCOMPARE(files, expected);
    QStringList onDisc = entriesOf(dir.path());
    onDisc.removeAll(QFileInfo(name).completeBaseName() + u"_files"_s); // HTML's pictures, if any
    // The folder listing is sorted by name, so the expected names have to be sorted as well.
    expected.sort();
    QCOMPARE(onDisc, expected); // no temporary file left beside them
}

// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
