/*
 * Checks how text in memos and rich views is wrapped, squeezed, justified, styled and clipped, by
 * preparing tiny one-page templates and measuring what comes out. A test builds an object's XML
 * and has it prepared; some then look at the prepared lines directly, while others export a PDF
 * and read it back with the poppler tools as words with boxes, font names or a rendered image.
 * Boxes and pixels are compared in 96-dpi px, the template's unit, so PDF points and image pixels
 * are converted first. The font substitutions set up before the first test must be in place, since
 * expected widths are measured with the same substituted Arial.
 */
#include "preparetools.h"
#include "readertools.h"
#include "report/export/reportexporter.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// The objects prepared in the title band, 600 px tall, of a one-page template.
PreparedReport prepareObjects(const QString &objects, const DataProvider *data = nullptr)
{
    // A null report becomes an empty PreparedReport, so a bad template shows up as a failed check
    // in the calling test instead of a null dereference.
    const auto report = titlePageWith(objects.toUtf8(), 600);
    return report ? Preparer(*report, data).prepare() : PreparedReport();
}

// A memo in Arial 13 px (Liberation Sans here) at (100, 100).
QString memo(const QString &text, double width, double height, const QString &more = {})
{
    // Width and height are filled in first. The last two placeholders are then replaced in a
    // single pass by the two-string arg(), so a "%1" inside the text or the extra attributes is
    // not taken for a placeholder. Escaping turns <b> into &lt;b&gt;, which keeps the attribute
    // well-formed and lets the tag reach the memo as text.
    return uR"(<TfrxMemoView Name="Memo1" Left="100" Top="100" Width="%1" Height="%2" Font.Height="-13"
        Font.Name="Arial" Font.Style="0" %3 Text="%4"/>)"_s.arg(width)
        .arg(height)
        .arg(more, text.toHtmlEscaped());
}

QFont arial13()
{
    // Must stay the same face and size as in memo(): the wrapping rows measure their text with it
    // to choose box widths.
    QFont font(u"Arial"_s);
    font.setPixelSize(13);
    return font;
}

struct Word
{
    QString text;
    QRectF box; // in 96-dpi pixels
};

QString run(const QString &tool, const QStringList &arguments)
{
    return runTool(tool, arguments, 30000);
}

// The words pdftotext finds on the first page, with their boxes.
QList<Word> pdfWords(const QString &pdf)
{
    // The four coordinates are unsigned decimals in points, and the fifth group is the text up to
    // the next "<". That is enough because pdftotext escapes a "<" inside a word.
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<Word> out;
    // A PDF point is 1/72 inch and a template px 1/96, so 75 pt becomes 100 px, the left edge of
    // the memo.
    const double px = 96.0 / 72;
    for (const QRegularExpressionMatch &m : word.globalMatch(run(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s}))) {
        const QRectF box(QPointF(m.captured(1).toDouble() * px, m.captured(2).toDouble() * px),
                         QPointF(m.captured(3).toDouble() * px, m.captured(4).toDouble() * px));
        QString text = m.captured(5);
        // The ampersand goes last. Replaced first, the escaped text "&amp;lt;" would turn into
        // "&lt;" and then wrongly into "<".
        text.replace(u"&lt;"_s, u"<"_s)
            .replace(u"&gt;"_s, u">"_s)
            .replace(u"&quot;"_s, u"\""_s)
            .replace(u"&amp;"_s, u"&"_s);
        out.append({text, box});
    }
    return out;
}

// Words grouped into lines by their baseline, top to bottom, each line left to right.
QList<QList<Word>> pdfLines(const QList<Word> &words)
{
    QList<QList<Word>> lines;
    for (const Word &w : words) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const QList<Word> &l) { return qAbs(l.first().box.bottom() - w.box.bottom()) < 3; });
        if (it == lines.end())
            lines.append({w});
        else
            it->append(w);
    }
    // Both sorts are needed because words are collected in the order pdftotext reports them, while
    // the tests take first() and last() of a line as its left and right ends.
    std::sort(lines.begin(), lines.end(),
              [](const auto &a, const auto &b) { return a.first().box.top() < b.first().box.top(); });
    for (QList<Word> &l : lines)
        std::sort(l.begin(), l.end(), [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
    return lines;
}

std::optional<Word> findWord(const QList<Word> &words, const QString &text)
{
    // The whole word must match, and the first one in pdftotext's order wins: for "black WWWW
    // black" that is the "black" before the coloured word.
    for (const Word &w : words) {
        if (w.text == text)
            return w;
    }
    return std::nullopt;
}

bool hasFamily(const QString &family)
{
    // Case is ignored, as it is when Qt matches a requested family name.
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// A rich view's PropData: the string "RichEdit", then the RTF as binary data of a 32-bit length,
// here without the closing NUL of richPropData().
QString bareRichPropData(const QByteArray &rtf)
{
    // The size is given explicitly: one length byte (8), the eight letters of "RichEdit" and one
    // type byte make 10.
    QByteArray data = QByteArray("\x08RichEdit\x0a", 10);
    const quint32 n = quint32(rtf.size());
    // The length is written low byte first: 300, or 0x12C, becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        data += char((n >> (8 * i)) & 0xff);
    return QString::fromLatin1((data + rtf).toHex().toUpper());
}

// Used both for rendering with pdftoppm and for finding pixels afterwards, so the two agree. At
// 192 dpi one template px is two image pixels.
constexpr double Dpi = 192;

QColor pixel(const QImage &image, QPointF px96)
{
    // Truncates to the pixel that contains the point: (100, 119.4) in px is image pixel (200,
    // 238). The point has to lie on the page.
    return image.pixelColor(int(px96.x() * Dpi / 96), int(px96.y() * Dpi / 96));
}

// Whether any pixel of the image in the 96-dpi box is dark (or, with a colour, near it).
bool anyPixel(const QImage &image, const QRectF &box, const std::function<bool(const QColor &)> &test)
{
    // A step of 96 / 192 = 0.5 px is exactly one image pixel, so thin strokes are not stepped
    // over. An empty box has no pixels and gives false.
    for (double y = box.top(); y < box.bottom(); y += 96 / Dpi) {
        for (double x = box.left(); x < box.right(); x += 96 / Dpi) {
            if (test(pixel(image, {x, y})))
                return true;
        }
    }
    return false;
}

bool isDark(const QColor &c)
{
    // Lightness runs from 0 for black to 255 for white, so the pale outer shades of antialiased
    // glyph edges do not count as ink.
    return c.lightness() < 128;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a test with a matching _data slot once
// per row. A _data slot must keep the exact name of its test, or the rows are not found. The
// private helpers at the end are not slots and so are not run as tests.
class TestFidelityText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wrapping_data();
    void wrapping();
    void longParagraphs_data();
    void longParagraphs();
    void endlessWordTakesLinearTime();
    void justified_data();
    void justified();
    void htmlFonts_data();
    void htmlFonts();
    void htmlPlacement_data();
    void htmlPlacement();
    void htmlColours_data();
    void htmlColours();
    void tagsAroundAnExpression();
    void wholeLines_data();
    void wholeLines();
    void substituteFaces_data();
    void substituteFaces();
    void tagsInExports();

private:
    QString writePdf(const PreparedReport &r, const QString &name);
    QImage pdfImage(const QString &pdf);

    // Shared by all tests and removed with the object. Files are named after the data tag, so a
    // later row with the same tag overwrites the earlier file.
    QTemporaryDir m_dir;
};

// A skip or failure here keeps every other test from running. The substitutions are made before
// any _data slot runs, which matters because wrapping_data() already measures text in Arial.
void TestFidelityText::initTestCase()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
        || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        QSKIP("poppler-utils are not installed");
    QVERIFY(m_dir.isValid());
    ensureFontSubstitutions();
}

QString TestFidelityText::writePdf(const PreparedReport &r, const QString &name)
{
    // The name is mostly a data tag, so tags must not contain a slash.
    const QString path = m_dir.filePath(name + u".pdf"_s);
    const ExportResult written = exportReport(r, ExportFormat::Pdf, path);
    // A failed export is only logged and the path is returned all the same. The test then fails in
    // the caller, on the words, fonts or image it misses.
    if (!written.ok())
        qWarning("%s", qPrintable(written.error));
    return path;
}

QImage TestFidelityText::pdfImage(const QString &pdf)
{
    // Drops ".pdf". With -singlefile, pdftoppm renders one page and appends just ".png" to this
    // base, without a page number, so the image can be loaded by a known name. If no image was
    // written, the result is a null QImage.
    const QString base = pdf.chopped(4);
    run(u"pdftoppm"_s, {u"-r"_s, QString::number(Dpi), u"-png"_s, u"-singlefile"_s, pdf, base});
    return QImage(base + u".png"_s);
}

void TestFidelityText::wrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("more");
    QTest::addColumn<int>("lines");
    const QString one = u"The patient was examined in the morning"_s;
    const QFontMetricsF fm(arial13());
    // A box exactly as wide as the text leaves 2 px too little once the gap is taken off. In 19 px
    // of height one line of 16.5 px fits but two, 33 px, do not, so the line is kept whole and
    // squeezed.
    const double natural = fm.horizontalAdvance(one);
    // Lines break at the box's width less one gap of 2 px.
    QTest::newRow("a line 2 px too wide in a one-line box stays whole, squeezed")
        << one << natural << 19.0 << QString() << 1;
    // Only the stretch mode differs from the row above: a box that can grow has room for the
    // second line, so nothing is squeezed.
    QTest::newRow("the same line in a box that stretches wraps")
        << one << natural << 19.0 << u"StretchMode=\"smActualHeight\""_s << 2;
    // The width leaves 8 px to spare for half of the text after the gap, so the break falls
    // between the two halves.
    const QString twice = u"The patient was examined The patient was examined"_s;
    QTest::newRow("a line far too wide wraps")
        << twice << fm.horizontalAdvance(u"The patient was examined"_s) + 10 << 40.0 << QString() << 2;
    const QString three =
        u"First line of the findings text\r\nSecond line of the findings\r\nThird and last line of them"_s;
    // Adding 2 cancels the gap, so the usable width is exactly 92 % (or 60 %) of the widest line.
    // At 92 % the three lines take 49.5 px: they are squeezed in a 52 px box, but in 36 px only
    // two lines fit, and each designed line wraps in two, giving 6.
    double widest = 0;
    for (const QString &l : three.split(u"\r\n"_s))
        widest = std::max(widest, fm.horizontalAdvance(l));
    // Arial 13 px lines are 16.5 px apart: 3 lines in 52 px.
    QTest::newRow("designed lines 8 % too wide in a box that holds them")
        << three << widest * 0.92 + 2 << 52.0 << QString() << 3;
    QTest::newRow("designed lines in a box too low for them wrap")
        << three << widest * 0.92 + 2 << 36.0 << QString() << 6;
    QTest::newRow("designed lines far too wide wrap") << three << widest * 0.6 + 2 << 52.0 << QString() << 6;
}

void TestFidelityText::wrapping()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, more);
    QFETCH(int, lines);
    const PreparedReport r = prepareObjects(memo(text, width, height, more));
    const Found found = findItem(r, u"Memo1"_s);
    QVERIFY(found.item);
    QCOMPARE(found.item->lines.size(), qsizetype(lines));
    // Spaces at a break may go with the wrapping, so both sides are reduced to single spaces. The
    // comparison still catches a lost, repeated or reordered word.
    QCOMPARE(found.item->lines.join(u' ').simplified(), QString(text).replace(u"\r\n"_s, u" "_s).simplified());
    if (found.item->rect.height() > height + 1)
        return; // stretched: every line shows
    // What shows in the PDF: all words, on the lines kept, none past the box's right edge.
    const QList<QList<Word>> shown = pdfLines(pdfWords(writePdf(r, QString::fromLatin1(QTest::currentDataTag()))));
    // Checked only if all lines fit: 3 lines need 49.5 px of 52, while 6 lines need 99 px and
    // would be partly hidden. The right edge is where a squeezed line would betray itself, by
    // running past 100 + width.
    if (lines * 16.5 <= height) {
        QCOMPARE(shown.size(), qsizetype(lines));
        for (const QList<Word> &line : shown)
            QVERIFY2(line.last().box.right() <= 100 + width + 0.5, qPrintable(line.last().text));
    }
}

// Long paragraphs are broken in windows of some thousand characters: the lines are
// those of the whole paragraph, and an endless word (a damaged template's) takes no
// longer than its lines.
void TestFidelityText::longParagraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compareWhole"); // with Qt's own lines of the whole paragraph
    QString words;
    // The number changes from one phrase to the next, cycling through 0 to 96, so neighbouring
    // lines differ and a line dropped or doubled at a window's edge shows up.
    for (int i = 0; words.size() < 30000; ++i)
        words += u"findings%1 of the liver, "_s.arg(i % 97);
    QTest::newRow("30,000 characters of words") << words << true;
    // The long word starts after 9,000 characters and ends at 21,000, so breaking has to go from
    // words into it and back again.
    QTest::newRow("a word of 12,000 characters among words")
        << words.left(9000) + QString(12000, u'F') + words.mid(9000, 9000) << true;
    QTest::newRow("one word of 300,000 characters") << QString(300000, u'F') << false;
}

void TestFidelityText::longParagraphs()
{
    QFETCH(QString, text);
    QFETCH(bool, compareWhole);
    const PreparedReport r = prepareObjects(memo(text, 340, 20, u"StretchMode=\"smActualHeight\""_s));
    const Found found = findItem(r, u"Memo1"_s);
    QVERIFY(found.item);
    const QStringList &lines = found.item->lines;
    QVERIFY(lines.size() > 100);
    // Spaces are ignored because those at line ends are trimmed. Every other character must appear
    // exactly once and in order, which is the only check of the text made for the endless word.
    QCOMPARE(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
    if (!compareWhole)
        return;
    // Lays out the whole paragraph at once with the item's own font, as the reference. It must use
    // the same wrap mode and the same usable width, the box less one gap, or the breaks would
    // differ for reasons other than the windows.
    QTextLayout layout(text, found.item->font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList whole;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(found.item->rect.width() - found.item->gapX);
        whole.append(text.mid(line.textStart(), line.textLength()));
        // Trailing spaces are cut as in the prepared lines, but a line of nothing but spaces keeps
        // one.
        while (whole.last().size() > 1 && whole.last().endsWith(u' '))
            whole.last().chop(1);
    }
    layout.endLayout();
    QCOMPARE(lines, whole);
}

void TestFidelityText::endlessWordTakesLinearTime()
{
    // The better of two runs for a word ten times as long: about ten times the time, not a hundred.
    const auto seconds = [](qsizetype length) {
        // The faster run is the one less disturbed by other load. The time covers building and
        // preparing the report, without an export. A run that yields no memo returns -1, which is
        // checked before the times are compared.
        double best = 1e9;
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer timer;
            timer.start();
            const PreparedReport r = prepareObjects(
                memo(QString(length, u'F'), 340, 20, u"StretchMode=\"smActualHeight\""_s));
            best = std::min(best, timer.nsecsElapsed() / 1e9);
            if (!findItem(r, u"Memo1"_s).item)
                return -1.0;
        }
        return best;
    };
    const double shorter = seconds(30000);
    const double longer = seconds(300000);
    QVERIFY(shorter >= 0 && longer >= 0);
    // Ten times the length costs about 10 times the time if linear and about 100 times if
    // quadratic. The limit of 30 lies between: if the short word takes 0.05 s, the long one must
    // stay below 1.5 s.
    QVERIFY2(longer < 30 * shorter, qPrintable(u"%1 s against %2 s"_s.arg(longer).arg(shorter)));
}

void TestFidelityText::justified_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tags");
    // Long enough to fill several lines at 300 px, while the second paragraph is short enough for
    // one. The test counts on that when it looks for the last lines of paragraphs.
    const QString words = u"Moderate echogenicity of the liver parenchyma without focal lesions, the portal vein "
                          "of normal width, the gallbladder with a thin wall and no stones, the common bile duct "
                          "not widened"_s;
    QTest::newRow("plain text") << words + u"\r\nSecond paragraph."_s << false;
    QTest::newRow("with tags") << u"<b>Liver:</b> "_s + words + u"<br><i>Second</i> paragraph."_s << true;
}

void TestFidelityText::justified()
{
    QFETCH(QString, text);
    QFETCH(bool, tags);
    const double width = 300;
    const QString more = u"HAlign=\"haBlock\" StretchMode=\"smActualHeight\""_s
        + (tags ? u" AllowHTMLTags=\"True\""_s : QString());
    const PreparedReport r = prepareObjects(memo(text, width, 20, more));
    const QList<QList<Word>> lines = pdfLines(pdfWords(writePdf(r, QString::fromLatin1(QTest::currentDataTag()))));
    QVERIFY2(lines.size() >= 4, qPrintable(QString::number(lines.size())));
    // For a box from 100 to 400 this gives 102 and 398.
    const double left = 100 + 2, right = 100 + width - 2; // the inner box, inside the gaps
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool lastOfParagraph = i == lines.size() - 2 || i == lines.size() - 1;
        QVERIFY2(qAbs(lines[i].first().box.left() - left) < 1.5, qPrintable(lines[i].first().text));
        if (lastOfParagraph)
            QVERIFY2(lines[i].last().box.right() < right - 20, qPrintable(lines[i].last().text));
        else
            QVERIFY2(qAbs(lines[i].last().box.right() - right) < 1.5,
                     qPrintable(u"%1 ends at %2"_s.arg(lines[i].last().text).arg(lines[i].last().box.right())));
    }
    QCOMPARE(lines.last().last().text, u"paragraph."_s);
}

void TestFidelityText::htmlFonts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fonts"); // the faces pdffonts must list
    QTest::addColumn<QString>("shown");     // what pdftotext reads
    QTest::newRow("bold") << u"plain <b>bold</b>"_s << QStringList{u"LiberationSans-Bold"_s} << u"plain bold"_s;
    QTest::newRow("italic") << u"plain <i>slanted</i>"_s << QStringList{u"LiberationSans-Italic"_s}
                            << u"plain slanted"_s;
    // The space after "LiberationSans " matters: pdffonts pads its name column, so this matches
    // the regular face and not "LiberationSans-BoldItalic".
    QTest::newRow("bold italic, tags in the wrong order")
        << u"<b><i>both</b></i> plain"_s << QStringList{u"LiberationSans-BoldItalic"_s, u"LiberationSans "_s}
        << u"both plain"_s;
    QTest::newRow("a face") << u"plain <font face=\"Times New Roman\">serif</font>"_s
                            << QStringList{u"LiberationSerif"_s, u"LiberationSans"_s} << u"plain serif"_s;
    QTest::newRow("other tags stay text") << u"a <p>b</p>"_s << QStringList{u"LiberationSans"_s} << u"a <p>b</p>"_s;
}

void TestFidelityText::htmlFonts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fonts);
    QFETCH(QString, shown);
    const PreparedReport r = prepareObjects(memo(text, 400, 20, u"AllowHTMLTags=\"True\""_s));
    const QString pdf = writePdf(r, QString::fromLatin1(QTest::currentDataTag()));
    const QString listed = run(u"pdffonts"_s, {pdf});
    for (const QString &font : fonts)
        QVERIFY2(listed.contains(font), qPrintable(listed));
    // Without -bbox the output is plain text, so "<p>" comes back unescaped. simplified() removes
    // the line ends and the form feed after the page.
    QCOMPARE(run(u"pdftotext"_s, {pdf, u"-"_s}).simplified(), shown);
}

void TestFidelityText::htmlPlacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<double>("raised");      // how far its bottom is above that of "x", in px (about)
    // For the size row, 20 pt is 26.7 px against the memo's 13 px, a ratio of about 2.
    QTest::addColumn<double>("heightRatio"); // its height to that of "x"
    QTest::newRow("superscript") << u"x <sup>up</sup>"_s << u"up"_s << 4.0 << 0.67;
    QTest::newRow("subscript") << u"x <sub>down</sub>"_s << u"down"_s << -2.6 << 0.67;
    // on the same baseline, so the box of the bigger font reaches lower by its longer descent
    QTest::newRow("a size in points") << u"x <font size=\"20\">big</font>"_s << u"big"_s << -2.9 << 2.0;
    QTest::newRow("a line break") << u"x<br>next"_s << u"next"_s << -16.5 << 1.0;
}

void TestFidelityText::htmlPlacement()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(double, raised);
    QFETCH(double, heightRatio);
    const PreparedReport r = prepareObjects(memo(text, 400, 60, u"AllowHTMLTags=\"True\""_s));
    const QList<Word> words = pdfWords(writePdf(r, QString::fromLatin1(QTest::currentDataTag())));
    // Both words come from the same page, so the differences below do not depend on where the memo
    // stands. The tolerance grows with the shift: 4.0 px for the superscript allows 2.3 px either
    // way, so a word left on the baseline fails.
    const auto x = findWord(words, u"x"_s);
    const auto w = findWord(words, word);
    QVERIFY(x && w);
    // pdftotext gives each word the box of its font (ascent to descent).
    QVERIFY2(qAbs((x->box.bottom() - w->box.bottom()) - raised) < 1.5 + qAbs(raised) * 0.2,
             qPrintable(QString::number(x->box.bottom() - w->box.bottom())));
    QVERIFY2(qAbs(w->box.height() / x->box.height() - heightRatio) < 0.15,
             qPrintable(QString::number(w->box.height() / x->box.height())));
}

void TestFidelityText::htmlColours_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("a name") << u"red"_s << QColor(Qt::red);
    QTest::newRow("a hex value") << u"\"#00C000\""_s << QColor(0, 0xc0, 0);
    QTest::newRow("a Delphi name") << u"clBlue"_s << QColor(Qt::blue);
}

void TestFidelityText::htmlColours()
{
    QFETCH(QString, colour);
    QFETCH(QColor, expected);
    // Black words stand on both sides of the coloured one, so a colour that starts too early is
    // caught by the check on the first "black".
    const QString text = u"black <font color=%1>WWWW</font> black"_s.arg(colour);
    const QString pdf = writePdf(prepareObjects(memo(text, 400, 20, u"AllowHTMLTags=\"True\"  Font.Style=\"1\""_s)),
                                 QString::fromLatin1(QTest::currentDataTag()));
    const QImage image = pdfImage(pdf);
    const QList<Word> words = pdfWords(pdf);
    const auto coloured = findWord(words, u"WWWW"_s);
    const auto black = findWord(words, u"black"_s);
    QVERIFY(!image.isNull() && coloured && black);
    // Each channel may differ by less than 60, which allows for antialiasing yet keeps red, green
    // and blue well apart from black.
    auto near = [&](const QColor &want) {
        return [want](const QColor &c) {
            return qAbs(c.red() - want.red()) < 60 && qAbs(c.green() - want.green()) < 60
                && qAbs(c.blue() - want.blue()) < 60;
        };
    };
    QVERIFY(anyPixel(image, coloured->box, near(expected)));
    // Shades at the glyph edges blend towards white, so black inside this box would mean that the
    // text was drawn in the default colour.
    QVERIFY(!anyPixel(image, coloured->box, near(Qt::black)));
    QVERIFY(anyPixel(image, black->box, near(Qt::black)));
}

void TestFidelityText::tagsAroundAnExpression()
{
    // The expression holds < and > of its own: it is no tag, and its value is printed bold.
    MapDataProvider data;
    // The value has angle brackets too, so this also checks that inserted data is not read as a
    // tag and dropped.
    data.setValue(u"Patient"_s, u"NAME"_s, u"Petrov <Ivan>"_s);
    const QString text = u"Name: <b> [<Patient.\"NAME\">] </b> end"_s;
    const PreparedReport r = prepareObjects(memo(text, 400, 20, u"AllowHTMLTags=\"True\""_s), &data);
    const QString pdf = writePdf(r, u"expression"_s);
    QCOMPARE(run(u"pdftotext"_s, {pdf, u"-"_s}).simplified(), u"Name: Petrov <Ivan> end"_s);
    QVERIFY(run(u"pdffonts"_s, {pdf}).contains(u"LiberationSans-Bold"_s));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
}

void TestFidelityText::wholeLines_data()
{
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QRectF>("inked"); // where glyphs must be drawn, below the box
    QTest::addColumn<QRectF>("blank"); // where nothing may be drawn, inside the box
    // 16 pt bold (21 px) in a box 18.9 px high: the line is drawn whole.
    QTest::newRow("a memo lower than its line")
        << memo(u"Ticket turnover WWW"_s, 300, 18.9, u"Font.Height=\"-21\" Font.Style=\"1\""_s)
               .replace(u"Font.Height=\"-13\""_s, QString())
        << QRectF(100, 119.4, 150, 3) << QRectF();
    // RTF gives sizes in half points, so \fs32 is 16 pt, the size of the memo above. The box ends
    // at y 118.9 and the search starts half a px lower. The text has no descenders, so ink there
    // is the foot of the letters, which clipping at the box would cut off.
    QTest::newRow("a rich text lower than its line")
        << uR"(<TfrxRichView Name="Rich1" Left="100" Top="100" Width="300" Height="18.9" GapX="2" GapY="1" PropData="%1"/>)"_s
               .arg(bareRichPropData("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs32\\b Ticket turnover WWW\\par}"))
        << QRectF(100, 119.4, 150, 3) << QRectF();
    // Three lines 16.5 px apart from y 101: the third, from y 134, is 6 px inside a box of 40 px
    // and not drawn, 12 px inside a box of 46 px and drawn with its descenders below the box.
    QTest::newRow("a line mostly below the box is not drawn")
        << memo(u"ggg\r\nggg\r\nggg"_s, 300, 40) << QRectF() << QRectF(100, 135, 150, 5);
    QTest::newRow("a line mostly inside the box is drawn whole")
        << memo(u"ggg\r\nggg\r\nggg"_s, 300, 46) << QRectF(100, 146.5, 60, 2) << QRectF();
}

void TestFidelityText::wholeLines()
{
    QFETCH(QString, objects);
    QFETCH(QRectF, inked);
    QFETCH(QRectF, blank);
    const QImage image = pdfImage(writePdf(prepareObjects(objects), QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(!image.isNull());
    // A row leaves the rectangle it does not use null, and that check is then skipped.
    if (!inked.isNull())
        QVERIFY(anyPixel(image, inked, isDark));
    if (!blank.isNull())
        QVERIFY(!anyPixel(image, blank, isDark));
}

void TestFidelityText::substituteFaces_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("face"); // the family that stands in
    // The name as embedded in the PDF, without the spaces of the family name.
    QTest::addColumn<QString>("embedded");
    QTest::newRow("Arial") << u"Arial"_s << u"Text"_s << u"Liberation Sans"_s << u"LiberationSans"_s;
    QTest::newRow("Times New Roman") << u"Times New Roman"_s << u"Text"_s << u"Liberation Serif"_s
                                     << u"LiberationSerif"_s;
    QTest::newRow("Courier New") << u"Courier New"_s << u"Text"_s << u"Liberation Mono"_s << u"LiberationMono"_s;
    QTest::newRow("Cyrillic in Arial") << u"Arial"_s << u"Адрес"_s << u"Liberation Sans"_s << u"LiberationSans"_s;
    QTest::newRow("Gulim") << u"Gulim"_s << u"검사"_s << u"NanumGothic"_s << u"NanumGothic"_s;
    QTest::newRow("굴림") << u"굴림"_s << u"검사"_s << u"NanumGothic"_s << u"NanumGothic"_s;
    QTest::newRow("Dotum") << u"Dotum"_s << u"검사"_s << u"NanumGothic"_s << u"NanumGothic"_s;
    QTest::newRow("Malgun Gothic") << u"Malgun Gothic"_s << u"검사"_s << u"NanumGothic"_s << u"NanumGothic"_s;
    QTest::newRow("Batang") << u"Batang"_s << u"검사"_s << u"NanumMyeongjo"_s << u"NanumMyeongjo"_s;
    QTest::newRow("Hangul in Arial") << u"Arial"_s << u"검사 결과"_s << u"NanumGothic"_s << u"NanumGothic"_s;
}

void TestFidelityText::substituteFaces()
{
    QFETCH(QString, font);
    QFETCH(QString, text);
    QFETCH(QString, face);
    QFETCH(QString, embedded);
    // Skips this row only; rows whose face is installed still run.
    if (!hasFamily(face))
        QSKIP("the face is not installed");
    // Written out because memo() fixes the font to Arial. Nothing is escaped here, so the rows
    // must keep to text without <, & or quotes.
    const QString object = uR"(<TfrxMemoView Name="Memo1" Left="100" Top="100" Width="300" Height="20" Font.Height="-13"
        Font.Name="%1" Text="%2"/>)"_s.arg(font, text);
    const QString pdf = writePdf(prepareObjects(object), QString::fromLatin1(QTest::currentDataTag()));
    const QString listed = run(u"pdffonts"_s, {pdf});
    // A subset font is listed with a prefix before its name, so the name is searched for rather
    // than compared.
    QVERIFY2(listed.contains(embedded), qPrintable(listed));
    // Reading the same text back shows that the glyphs still map to the right characters, besides
    // coming from the right face.
    QCOMPARE(run(u"pdftotext"_s, {pdf, u"-"_s}).simplified(), text);
}

void TestFidelityText::tagsInExports()
{
    const QString text = u"plain <b>bold</b> <font color=red>red</font> x<sup>2</sup>"_s;
    const PreparedReport r = prepareObjects(memo(text, 400, 20, u"AllowHTMLTags=\"True\""_s));
    const QString html = m_dir.filePath(u"tags.html"_s);
    QVERIFY(exportReport(r, ExportFormat::Html, html).ok());
    QFile h(html);
    QVERIFY(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    QVERIFY2(page.contains(QRegularExpression(u"<span style=\"font:bold [^\"]*\">bold</span>"_s)), qPrintable(page));
    // The name "red" must come out as a hex value in the page.
    QVERIFY2(page.contains(QRegularExpression(u"<span style=\"[^\"]*color:#ff0000[^\"]*\">red</span>"_s)),
             qPrintable(page));
    QVERIFY2(page.contains(QRegularExpression(u"<span style=\"[^\"]*vertical-align:[^\"]*\">2</span>"_s)),
             qPrintable(page));
    const QString rtf = m_dir.filePath(u"tags.rtf"_s);
    QVERIFY(exportReport(r, ExportFormat::Rtf, rtf).ok());
    QFile f(rtf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray doc = f.readAll();
    // After C++ and regex escaping this looks for \b\cf, a colour number, " bold" and a closing
    // brace. The brace shows that the run is a group of its own, so bold ends with it.
    QVERIFY2(QRegularExpression(u"\\\\b\\\\cf\\d+ bold}"_s).match(QString::fromLatin1(doc)).hasMatch(),
             doc.constData());
    QVERIFY2(QRegularExpression(u"\\\\cf(\\d+) red}"_s).match(QString::fromLatin1(doc)).hasMatch(), doc.constData());
    QVERIFY2(doc.contains("\\up"), doc.constData());
}

// The generated main() creates the application object that fonts and text layout need. The moc
// file is included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFidelityText)
#include "tst_fidelity_text.moc"
