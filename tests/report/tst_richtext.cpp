/*
 * Checks that pictures and tables written in RTF reach the prepared page at the right size and
 * place. The helpers wrap one picture in hand-built containers (bitmap, metafile, enhanced
 * metafile, device bitmap) and put its hex or raw bytes into a short RTF letter. Most of the
 * layout tests pass that letter through a template and Preparer, then search the rendered page for
 * coloured or dark pixels inside the item's own rectangle; the picture test repeats this on the
 * exported PDF. The tests of damaged or unreadable data call RtfReader directly, because they look
 * at its warnings and the resulting text.
 */
#include "preparetools.h"
#include "report/layout/preparer.h"
#include "report/export/reportexporter.h"
#include "report/rtf/richpicture.h"
#include "report/rtf/rtfreader.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QTextDocument>
#include <QtEndian>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// A template whose title band holds the objects, on A4 without margins.
std::unique_ptr<ReportTemplate> pageWith(const QByteArray &objects)
{
    return titlePageWith(objects, 60, R"( Stretched="True")");
}

// A rich view at (20, 20), 300 wide, growing to its text.
QByteArray richView(const QByteArray &rtf, const char *name = "Rich1")
{
    // The height of 20 is only a starting value: the item takes its real height from its text, so
    // the tests measure the prepared item's rect and not these numbers.
    return R"(<TfrxRichView Name=")" + QByteArray(name)
        + R"(" Left="20" Top="20" Width="300" Height="20" GapX="2" )"
          R"(GapY="1" StretchMode="smActualHeight" PropData=")"
        + richPropData(rtf) + R"("/>)";
}

QByteArray letter(const QByteArray &middle)
{
    // \fs20 counts half points, so the text is 10 points high, about 13 pixels at 96 dpi. The
    // tests' allowance of 12 pixels for a line of text rests on this.
    return R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\pard\f0\fs20 Before\par )" + middle + R"(\par After\par})";
}

QByteArray encoded(const QImage &image, const char *format)
{
    return encodedImage(image, format, 95);
}

// The bitmap without the 14 bytes of its file header: rows from the bottom up.
QByteArray dib(const QImage &image)
{
    return encoded(image, "BMP").mid(14);
}

// Writes the low byte first whatever the host's byte order, as both metafile formats need: 0x0F43
// becomes 43 0F.
void appendWord(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLong(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A Windows metafile that draws the bitmap with one StretchDIBits record, as a pasted picture is stored.
QByteArray metafileOf(const QImage &image)
{
    // Metafile sizes are counted in 16-bit words, so an odd number of bytes gets one byte of
    // padding; without it the halved sizes below would come out short.
    QByteArray bitmap = dib(image);
    if (bitmap.size() % 2)
        bitmap.append('\0');
    QByteArray record;
    // The fixed part is 28 bytes: 4 for the size, 2 for the function, 4 for the raster operation,
    // 2 for the colour usage and 16 for the eight words of the loop. The bitmap follows it
    // directly.
    appendLong(record, quint32((28 + bitmap.size()) / 2));
    appendWord(record, 0x0F43);
    appendLong(record, 0x00CC0020); // SRCCOPY
    appendWord(record, 0);          // RGB colours
    // The record stores its parameters in reverse: source height and width, source y and x, then
    // the same four for the destination. Height therefore comes before width.
    for (int v : {image.height(), image.width(), 0, 0, image.height(), image.width(), 0, 0})
        appendWord(record, quint16(v));
    record += bitmap;
    QByteArray end;
    // The closing record has no parameters: three words long, function 0.
    appendLong(end, 3);
    appendWord(end, 0);
    QByteArray header;
    appendWord(header, 1);
    appendWord(header, 9);
    appendWord(header, 0x0300);
    // The total covers the 18 bytes of this header, the drawing record and the 6 bytes of the
    // closing record, again in words. The later size field is that of the largest record, which is
    // the one with the bitmap.
    appendLong(header, quint32((18 + record.size() + end.size()) / 2));
    appendWord(header, 0);
    appendLong(header, quint32(record.size() / 2));
    appendWord(header, 0);
    return header + record + end;
}

// An enhanced metafile that draws the bitmap with one StretchDIBits record.
QByteArray enhancedMetafileOf(const QImage &image)
{
    const QByteArray bitmap = dib(image);
    // Splitting the bitmap after its 40-byte info header is right only while no colour table
    // stands between header and rows. The record below gives an offset and a length for both
    // parts.
    const QByteArray header = bitmap.left(40), bits = bitmap.mid(40); // 24 bits, no palette
    QByteArray out;
    appendLong(out, 1); // EMR_HEADER, its fields left empty
    // The size of 88 includes the type and size fields themselves: 8 bytes, then the 80 zeros.
    // Enhanced metafile sizes are in bytes, unlike the words of metafileOf.
    appendLong(out, 88);
    out.append(80, '\0');
    QByteArray record;
    appendLong(record, 81); // EMR_STRETCHDIBITS
    // The fixed part takes 80 bytes: 8 for type and size, 16 for the bounds, 24 for the first
    // loop's six values and 32 for the second loop's eight. The info header thus starts at offset
    // 80 and the rows at 80 + 40 = 120.
    appendLong(record, quint32(80 + header.size() + bits.size()));
    record.append(16, '\0'); // bounds
    for (int v : {0, 0, 0, 0, image.width(), image.height()})
        appendLong(record, quint32(v));
    for (int v : {80, int(header.size()), 80 + int(header.size()), int(bits.size()), 0, 0x00CC0020, image.width(),
                  image.height()})
        appendLong(record, quint32(v));
    out += record + header + bits;
    appendLong(out, 14); // EMR_EOF
    appendLong(out, 20);
    out.append(12, '\0');
    return out;
}

// A device-dependent bitmap of 24 bits: rows from the top, blue, green and red.
QByteArray deviceBitmapOf(const QImage &image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    QByteArray out;
    // Copies exactly three bytes a pixel, because QImage may pad its scan lines to a multiple of
    // four bytes. At 40 pixels a row is 120 bytes, the value the test gives as \wbmwidthbytes.
    for (int y = 0; y < bgr.height(); ++y)
        out.append(reinterpret_cast<const char *>(bgr.constScanLine(y)), bgr.width() * 3);
    return out;
}

// The smallest box holding the pixels near the colour inside `area`.
QRect boxOf(const QImage &image, const QRect &area, QColor colour)
{
    // Starts as a null rectangle, which the union below treats as nothing, so the first match sets
    // the box. If no pixel matches, the null rectangle is returned, with a width of 0.
    QRect box;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up, so pixels slightly changed by JPEG
            // compression or smoothing still count, while white is 510 away from pure red or blue.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 90)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Pure red has a grey value of 87 and pure blue 39, both under the limit of 100. The area must
// leave out the test picture, or its pixels would be counted as text.
int darkIn(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

// The first page as pdftoppm draws the written PDF at 96 dpi; null when it could not.
QImage pdfPage(const PreparedReport &r, const QString &dir)
{
    const QString pdf = dir + u"/page.pdf"_s;
    if (!exportReport(r, ExportFormat::Pdf, pdf).ok())
        return {};
    QProcess process;
    // With -singlefile the output is named page.png, without a page number. At 96 dpi a PDF pixel
    // matches a page pixel, so the same rectangles serve for both images.
    process.start(
        u"pdftoppm"_s,
        {u"-r"_s, u"96"_s, u"-png"_s, u"-singlefile"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, dir + u"/page"_s});
    // A program that cannot be started also ends here. Returning early matters because the
    // directory is shared between data rows, and page.png may still be there from the row before.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QImage(dir + u"/page.png"_s);
}

int pictureCount(const QTextDocument &doc)
{
    int count = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Neighbouring pictures with the same format can share one fragment, so its length is
        // added instead of one. The walk over blocks also enters table cells, which
        // pictureInATableCell relies on.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            count += richpicture::isPicture(it.fragment().charFormat()) ? it.fragment().length() : 0;
    }
    return count;
}

} // namespace

// Qt Test calls each _data slot before the test of the same name and then runs that test once for
// each row. A new data-driven test needs both slots, with the column names and types that its
// QFETCH lines ask for.
class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    void picturesStandInTheText_data();
    void picturesStandInTheText();
    void pictureInATableCell();
    void unreadablePictureKeepsItsRoom();
    void damagedPicturesAreReported_data();
    void damagedPicturesAreReported();
    void tableFramesFollowTheRows_data();
    void tableFramesFollowTheRows();

private:
    // Holds the PDF and its drawn page. Each data row overwrites the files of the one before, and
    // the directory is removed with the test object.
    QTemporaryDir m_dir;
};

// Goal sizes are in twips, 15 to a pixel at 96 dpi: 1200 by 900 gives 80 by 60 pixels. The source
// picture is 40 by 30, so a reader that ignored the goal would print it at half the size.
void TestRichText::picturesStandInTheText_data()
{
    const QImage image = twoColours();
    const QByteArray png = encoded(image, "PNG").toHex();
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("printed");
    QTest::newRow("PNG at its goal size")
        << "{\\pict\\pngblip\\picw40\\pich30\\picwgoal1200\\pichgoal900 " + png + "}" << QSize(80, 60);
    // The goal of 900 by 450 twips is 60 by 30 pixels; scaling by 80% and 200% gives 48 by 60. The
    // line break before the hex digits ends the last control word.
    QTest::newRow("JPEG with its goal size scaled")
        << "{\\pict\\jpegblip\\picw40\\pich30\\picwgoal900\\pichgoal450\\picscalex80\\picscaley200\n"
            + encoded(image, "JPEG").toHex() + "}"
        << QSize(48, 60);
    // Without a goal size the bitmap's own 40 by 30 pixels count, doubled by the scale.
    QTest::newRow("device-independent bitmap at its own size scaled")
        << "{\\pict\\dibitmap0\\picw40\\pich30\\picscalex200\\picscaley200 " + dib(image).toHex() + "}"
        << QSize(80, 60);
    QTest::newRow("bitmap in a metafile")
        << "{\\pict\\wmetafile8\\picw1058\\pich794\\picwgoal1200\\pichgoal900 " + metafileOf(image).toHex() + "}"
        << QSize(80, 60);
    // For a metafile \picw and \pich are hundredths of a millimetre, not pixels: 21.17 mm / 25.4 *
    // 96 is 80 pixels, and 15.88 mm gives 60.
    QTest::newRow("metafile at its own size in hundredths of a millimetre")
        << "{\\pict\\wmetafile8\\picw2117\\pich1588 " + metafileOf(image).toHex() + "}" << QSize(80, 60);
    QTest::newRow("bitmap in an enhanced metafile")
        << "{\\pict\\emfblip\\picw1058\\pich794\\picwgoal1200\\pichgoal900 " + enhancedMetafileOf(image).toHex() + "}"
        << QSize(80, 60);
    QTest::newRow("device-dependent bitmap of 24 bits")
        << "{\\pict\\wbitmap0\\picw40\\pich30\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes120\\picwgoal1200\\pichgoal900 "
            + deviceBitmapOf(image).toHex() + "}"
        << QSize(80, 60);
    // The same picture is given twice, once for readers that know \shppict and once for those that
    // don't. The test expects a count of one, so only one of the two may enter the text. The
    // nested property and identifier groups must not end up in the picture data.
    QTest::newRow("shape picture with its metafile twin")
        << "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv Picture 1}}}\\pngblip\\picwgoal1200\\pichgoal900"
           "{\\*\\blipuid 0123456789abcdef}"
            + png + "}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal1200\\pichgoal900 " + metafileOf(image).toHex() + "}}"
        << QSize(80, 60);
    const QByteArray raw = encoded(image, "PNG");
    // \bin gives the byte count, then one space, then the raw bytes. These may contain braces or
    // backslashes, so the count alone tells where the data ends.
    QTest::newRow("PNG as binary bytes") << "{\\pict\\pngblip\\picwgoal1200\\pichgoal900\\bin"
            + QByteArray::number(raw.size()) + ' ' + raw
            + "}" << QSize(80, 60);
}

// A picture sits on its own line between two lines of text: the text's height counts it, and
// the page and the PDF show it there, the right way up, at the size the RTF asks.
void TestRichText::picturesStandInTheText()
{
    QFETCH(QByteArray, picture);
    QFETCH(QSize, printed);
    const auto report = pageWith(richView(letter(picture)));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    const PreparedItem *rich = findItem(r, u"Rich1"_s).item;
    QVERIFY(rich && rich->document);
    QCOMPARE(pictureCount(*rich->document), 1);
    // The picture's height plus at least 12 pixels for each of the two text lines: more than 84
    // for a picture of 60.
    QVERIFY2(rich->rect.height() > printed.height() + 2 * 12, qPrintable(QString::number(rich->rect.height())));

    const QImage pdf = pdfPage(r, m_dir.path());
    QVERIFY2(!pdf.isNull(), "pdftoppm (poppler-utils) could not draw the PDF");
    // Both images go through the same checks, and the label tells in a failure message which of
    // them was wrong.
    const QList<std::pair<const char *, QImage>> pages{{"page", r.renderPage(0)}, {"PDF", pdf}};
    for (const auto &[where, page] : pages) {
        const QRect area = rich->rect.toAlignedRect();
        const QRect red = boxOf(page, area, Qt::red);
        const QRect blue = boxOf(page, area, Qt::blue);
        const QString seen = u"%1: red %2,%3 %4x%5, blue %6,%7 %8x%9"_s.arg(QLatin1StringView(where))
                                 .arg(red.x())
                                 .arg(red.y())
                                 .arg(red.width())
                                 .arg(red.height())
                                 .arg(blue.x())
                                 .arg(blue.y())
                                 .arg(blue.width())
                                 .arg(blue.height());
        QVERIFY2(qAbs(red.width() - printed.width()) <= 2 && qAbs(blue.width() - printed.width()) <= 2,
                 qPrintable(seen));
        // red above blue (the scaling blends a few rows between them)
        QVERIFY2(qAbs(blue.bottom() + 1 - red.top() - printed.height()) <= 2, qPrintable(seen));
        // A picture drawn upside down would put blue on top. Each colour must also fill more than
        // a third of the height, over 20 of 60 rows, so a cropped picture fails too.
        QVERIFY2(red.bottom() < blue.top() && red.height() > printed.height() / 3
                     && blue.height() > printed.height() / 3,
                 qPrintable(seen));
        QVERIFY2(qAbs(red.left() - (rich->rect.left() + rich->gapX)) <= 2, qPrintable(seen));
        // "Before" above the picture, "After" below it.
        QVERIFY2(darkIn(page, QRect(area.left(), area.top(), 60, red.top() - area.top())) > 20, qPrintable(seen));
        QVERIFY2(darkIn(page, QRect(area.left(), blue.bottom() + 1, 60, area.bottom() - blue.bottom())) > 20,
                 qPrintable(seen));
    }
}

void TestRichText::pictureInATableCell()
{
    const QByteArray png = encoded(twoColours(), "PNG").toHex();
    // The first cell ends at 1500 twips, which is 100 pixels, and the second at 4000, about 267.
    // The picture of 80 pixels fits into the second.
    const QByteArray table = "\\trowd\\cellx1500\\cellx4000\\pard\\intbl Left\\cell\\pard\\intbl {\\pict\\pngblip"
                             "\\picwgoal1200\\pichgoal900 "
        + png + "}\\cell\\row\\pard";
    const auto report = pageWith(richView(letter(table)));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    const PreparedItem *rich = findItem(r, u"Rich1"_s).item;
    QVERIFY(rich && rich->document);
    QCOMPARE(pictureCount(*rich->document), 1);
    const QImage page = r.renderPage(0);
    const QRect red = boxOf(page, rich->rect.toAlignedRect(), Qt::red);
    // In the second column, from 100 pixels on.
    QVERIFY2(red.left() >= rich->rect.left() + 100 && qAbs(red.width() - 80) <= 2,
             qPrintable(QString::number(red.left())));
    QVERIFY(rich->rect.height() > 60 + 2 * 12);
}

// A picture that cannot be shown (a metafile of drawings only) is reported and keeps its room.
void TestRichText::unreadablePictureKeepsItsRoom()
{
    // The data stops after the first three words of a metafile header, so there is no bitmap
    // record to find.
    const QByteArray rtf = letter("{\\pict\\wmetafile8\\picwgoal1200\\pichgoal900 010009000003}");
    RtfReader reader;
    QTextDocument doc;
    reader.read(rtf, &doc);
    // Checked before the reader is used again for the letter without a picture.
    QCOMPARE(reader.warnings().size(), 1);
    QCOMPARE(pictureCount(doc), 1);
    doc.setTextWidth(300);
    QTextDocument without;
    reader.read(letter(QByteArray()), &without);
    // Both documents get the same width, so that their heights differ only by the picture.
    without.setTextWidth(300);
    // The picture stands where the other letter has an empty line, so its 60 pixels add less than
    // 60 to the height. The limit of 40 leaves room for that line.
    QVERIFY2(doc.size().height() >= without.size().height() + 40, qPrintable(QString::number(doc.size().height())));
}

void TestRichText::tableFramesFollowTheRows_data()
{
    // Border widths are in twips too: \brdrw15 is one pixel, and the \brdrw45 of a later row is
    // three.
    const QByteArray sides =
        "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15";
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<bool>("verticals");
    QTest::addColumn<int>("horizontals"); // met going down the first column
    QTest::addColumn<QColor>("colour");
    QTest::newRow("each cell's four sides") << QByteArray() << sides << true << 3 << QColor(Qt::black);
    QTest::newRow("the row's outer and inner lines") << QByteArray(
        "\\trbrdrt\\brdrs\\trbrdrl\\brdrs\\trbrdrb\\brdrs\\trbrdrr\\brdrs\\trbrdrh\\brdrs\\trbrdrv\\brdrs")
                                                     << QByteArray() << true << 3 << QColor(Qt::black);
    // Two rows with only bottom lines give two horizontals; with top lines as well there are
    // three, the one between the rows being shared.
    QTest::newRow("bottom lines only") << QByteArray() << QByteArray("\\clbrdrb\\brdrs") << false << 2
                                       << QColor(Qt::black);
    // The replacement changes all four sides. \brdrcf1 picks the first colour after the empty
    // default entry of the colour table, which is red.
    QTest::newRow("red lines three pixels wide")
        << QByteArray() << QByteArray(sides).replace("\\brdrw15", "\\brdrw45\\brdrcf1") << true << 3 << QColor(Qt::red);
    QTest::newRow("no lines") << QByteArray() << QByteArray() << false << 0 << QColor(Qt::black);
    QTest::newRow("a row designed taller than its text")
        << QByteArray("\\trrh1500") << sides << true << 3 << QColor(Qt::black);
}

// A table row whose right cell holds four lines grows past its designed height (\trrh); its
// cells' lines are drawn around it at the height it has, and the next row's below them.
void TestRichText::tableFramesFollowTheRows()
{
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, cell);
    QFETCH(bool, verticals);
    QFETCH(int, horizontals);
    QFETCH(QColor, colour);
    // \trrh1500 (100 pixels) makes the first row taller than its text; otherwise it grows from 20 to its four lines.
    const bool tall = row.contains("trrh1500");
    // The extra row properties follow \trrh300, so a \trrh1500 among them comes later and sets the
    // height. The second row is built from the same text with it removed and keeps the 20 pixels
    // of \trrh300.
    const QByteArray definition = "\\trowd\\trgaph108\\trrh300" + row + cell + "\\cellx1500" + cell + "\\cellx4000";
    const QByteArray rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;}\pard\f0\fs20 Before\par )"
        + definition + "\\pard\\intbl One\\cell\\pard\\intbl Two\\par Three\\par Four\\par Five\\cell\\row"
        + QByteArray(definition).replace("\\trrh1500", "")
        + "\\pard\\intbl A\\cell\\pard\\intbl B\\cell\\row\\pard After\\par}";
    const auto report = pageWith(richView(rtf));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    const PreparedItem *rich = findItem(r, u"Rich1"_s).item;
    QVERIFY(rich && rich->document);
    const QImage page = r.renderPage(0);
    // The table on the page, and where its second row begins, from the document's layout.
    QTextTable *table = nullptr;
    // Keeps the first table found among the root frame's direct children.
    for (QTextFrame *frame : rich->document->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    const QAbstractTextDocumentLayout *layout = rich->document->documentLayout();
    const QPointF origin = rich->rect.topLeft() + QPointF(rich->gapX, rich->gapY);
    const double padding = table->format().cellPadding();
    // The box comes from the first paragraph of the first column, widened by the cell padding. For
    // the first row only its top is used, since the cell beside it is taller and the box's bottom
    // is not the row's end.
    auto cellBox = [&](int tableRow) {
        const QTextBlock block = table->cellAt(tableRow, 0).firstCursorPosition().block();
        return layout->blockBoundingRect(block).translated(origin).adjusted(-padding, -padding, padding, padding);
    };
    const QRectF box(QPointF(origin.x(), cellBox(0).top()), QPointF(origin.x() + 4000 / 15.0, cellBox(1).bottom()));
    const double second = cellBox(1).top();
    // Without the growth the second row would begin about 20 pixels down, far below the expected
    // 58 plus padding. The range of 1 under to 15 over allows for differences in font height.
    const double expected = tall ? 100 : 4 * 14.5 + 2 * padding; // four lines, not 20 pixels
    QVERIFY2(second - box.top() > expected - 1 && second - box.top() < expected + 15,
             qPrintable(QString::number(second - box.top())));

    auto isLine = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 120;
    };
    // Going down the first column beside its text: the horizontal lines, one under the grown row.
    const int x = int(box.left() + 5);
    QList<int> lines;
    for (int y = int(box.top()) - 1; y < int(box.bottom()) + 3; ++y) {
        // A line several pixels wide is recorded once, at its first row: after a hit at 100, rows
        // 101 to 104 are skipped.
        if (isLine(x, y) && (lines.isEmpty() || y > lines.last() + 4))
            lines.append(y);
    }
    QCOMPARE(lines.size(), horizontals);
    if (horizontals > 0) {
        bool atRowEnd = false;
        for (int y : std::as_const(lines))
            atRowEnd |= y >= second - 5 && y <= second + 2; // where the line starts, as wide as it is
        QVERIFY2(atRowEnd, qPrintable(u"no line at %1"_s.arg(second)));
    }
    // The vertical lines at the cells' edges (0, 100 and 266.7 pixels) run the grown row's whole height.
    for (double edge : {0.0, 100.0, 4000 / 15.0}) {
        int drawn = 0, rows = 0;
        // Three pixels are left out at both ends, so that the horizontal lines there are not taken
        // for parts of a vertical one.
        for (int y = int(box.top()) + 3; y < int(second) - 3; ++y, ++rows) {
            const int at = int(box.left() + edge);
            // Looks one pixel to either side because an edge such as 266.7 may be drawn on a
            // neighbouring column. The result adds at most one for each row, so drawn equals rows
            // only for an unbroken line.
            drawn += isLine(at - 1, y) || isLine(at, y) || isLine(at + 1, y);
        }
        QVERIFY2(verticals ? drawn == rows : drawn == 0, qPrintable(u"%1: %2 of %3"_s.arg(edge).arg(drawn).arg(rows)));
    }
}

void TestRichText::damagedPicturesAreReported_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::newRow("bitmap header of a huge picture") << QByteArray("\\dibitmap0 28000000ffffff7fffffff7f01001800");
    // The declared size is 20000 rows of 60000 bytes, 1.2 GB, but only two bytes follow. The
    // reader has to compare the two and not rely on the declared size.
    QTest::newRow("device bitmap without its bytes")
        << QByteArray("\\wbitmap0\\picw20000\\pich20000\\wbmbitspixel24\\wbmwidthbytes60000 00ff");
    QTest::newRow("metafile records past its end")
        << QByteArray("\\wmetafile8 0100090000030000ffff0000ffffffff0000ffffff7f430f");
    QTest::newRow("PNG of no picture") << QByteArray("\\pngblip 89504e470d0a1a0a0000");
    QTest::newRow("picture of an unknown kind") << QByteArray("\\macpict 0011");
}

// Damaged picture data gives a warning, and the text around it stays.
void TestRichText::damagedPicturesAreReported()
{
    QFETCH(QByteArray, picture);
    RtfReader reader;
    QTextDocument doc;
    reader.read("{\\rtf1 before{\\pict" + picture + "}after\\par}", &doc);
    QCOMPARE(reader.warnings().size(), 1);
    // A placeholder for the picture may stand between the words, so it is removed first. The
    // comparison is exact: the closing \par must not leave an empty paragraph at the end.
    QCOMPARE(doc.toPlainText().remove(QChar::ObjectReplacementCharacter), u"beforeafter"_s);
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc output has
// to be included here, after the class.
QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
