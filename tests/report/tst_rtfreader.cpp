/*
 * Feeds small RTF documents, plain text and damaged bytes to RtfReader and checks the
 * QTextDocument it fills. Most tests go through the helper read(), which gives back the document
 * along with the reader's verdict and warnings, and look up formats by the text that carries them.
 * Data functions supply the rows for text, plain text, endless words and damage, while the format,
 * table and template tests spell out their input themselves. Lengths are compared in pixels at 96
 * dpi, where 15 twips make one pixel. The last test mutates a sample thousands of times and asks
 * only that reading ends in time.
 */
#include "report/rtf/rtfreader.h"

#include "common/textcodec.h"
#include "support/sharedfixtures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;

namespace {

// \'hh escapes of the GBK bytes of a text, as a Chinese word processor writes them.
QByteArray gbkEscapes(const QString &text)
{
    // Each byte is escaped, ASCII included, so the result holds nothing the reader could take for
    // a brace or a control word.
    QByteArray out;
    // The cast to uchar keeps a byte above 0x7f from being read as negative: 0xb3 has to become
    // "b3". The padding keeps two digits for small bytes, since \' takes exactly two.
    for (char byte : zedirezov::encodeGbk(text))
        out += "\\'" + QByteArray::number(uchar(byte), 16).rightJustified(2, '0');
    return out;
}

// Reads into a new document that the caller owns. The reader lives only for this call, so its
// warnings are handed out before it goes; both out parameters may be left null.
std::unique_ptr<QTextDocument> read(const QByteArray &rtf, bool *ok = nullptr, QStringList *warnings = nullptr)
{
    auto document = std::make_unique<QTextDocument>();
    RtfReader reader;
    const bool result = reader.read(rtf, document.get());
    if (ok)
        *ok = result;
    if (warnings)
        *warnings = reader.warnings();
    return document;
}

// Looks at the first occurrence of the text, and there at its last character, because a cursor
// reports the format of the character before its position. The text searched for should therefore
// be unique in the document. A text that isn't found gives an empty format, with no family or size
// to match.
QTextCharFormat formatOf(const QTextDocument &document, const QString &text)
{
    const QTextCursor found = document.find(text);
    return found.isNull() ? QTextCharFormat() : found.charFormat();
}

// Eleven characters with a full-width colon among them, and no blank or ASCII anywhere:
// endlessWord() relies on that for its unbroken Chinese text.
const QString kChinese = u"超声所见：肝脏大小正常"_s;

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after.
class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void characterFormats();
    void paragraphFormats();
    void paragraphLengthsBeyondAPage();
    void cellBoundariesBeyondAPage();
    void table();
    void plainText_data();
    void plainText();
    void endlessWord_data();
    void endlessWord();
    void damaged_data();
    void damaged();
    void richViewOfRealTemplate();
    void randomDamage();
};

void TestRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // The first font's own name is in GBK escapes, so the font table has to be decoded as well as
    // the body.
    const QByteArray fonts = "{\\fonttbl{\\f0\\fnil\\fcharset134 " + gbkEscapes(u"宋体"_s) + ";}{\\f1\\fswiss Arial;}}";
    QTest::newRow("GBK bytes of a charset 134 font")
        << "{\\rtf1\\ansi\\ansicpg936\\deff0" + fonts + "\\f0\\fs20 " + gbkEscapes(kChinese) + "\\par}" << kChinese;
    QTest::newRow("GBK by the document's code page")
        << "{\\rtf1\\ansi\\ansicpg936 " + gbkEscapes(u"超声"_s) + "}" << u"超声"_s;
    // The \b falls between two characters, not between the two bytes of one. The blank after it
    // ends the control word and isn't text, so the characters stay adjacent.
    QTest::newRow("GBK split by a format change")
        << "{\\rtf1\\ansi\\ansicpg936 " + gbkEscapes(u"超"_s) + "\\b " + gbkEscapes(u"声"_s) + "}" << u"超声"_s;
    // Neither a code page nor a font charset names the encoding here, and the bytes stand
    // unescaped: the reader has to find out for itself that they are GBK.
    QTest::newRow("raw GBK without a code page")
        << "{\\rtf1\\ansi " + zedirezov::encodeGbk(u"结论"_s) + "}" << u"结论"_s;
    QTest::newRow("cp1252 bytes") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'93q\\'94}")
                                  << u"café \u201Cq\u201D"_s;
    QTest::newRow("\\u with \\uc1 skips one fallback")
        << QByteArray("{\\rtf1\\ansi\\uc1\\u36229?\\u22768?}") << u"超声"_s;
    QTest::newRow("\\uc2 skips two escaped bytes")
        << "{\\rtf1\\ansi\\ansicpg936\\uc2\\u36229" + gbkEscapes(u"超"_s) + "\\u22768" + gbkEscapes(u"声"_s) + "}"
        << u"超声"_s;
    QTest::newRow("\\uc0 skips nothing") << QByteArray("{\\rtf1\\uc0\\u36229 x}") << u"超x"_s;
    QTest::newRow("negative \\u") << QByteArray("{\\rtf1\\uc1\\u-244?}") << u"，"_s;
    QTest::newRow("\\uc ends with its group") << QByteArray("{\\rtf1{\\uc2\\u36229??}\\u22768?x}") << u"超声x"_s;
    QTest::newRow("escaped braces and backslash") << QByteArray("{\\rtf1 a\\{b\\}c\\\\d}") << u"a{b}c\\d"_s;
    QTest::newRow("expression kept as text") << "{\\rtf1\\ansi\\ansicpg936 " + gbkEscapes(u"结论："_s)
            + "[db.\"jianchajielun\"]\\par}" << u"结论：[db.\"jianchajielun\"]"_s;
    // Of the field only the result is text, not its instruction. The blank before "visible"
    // follows a closing brace rather than a control word, so it counts as text.
    QTest::newRow("skipped destinations")
        << QByteArray("{\\rtf1{\\*\\generator Msftedit 5.41;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}"
                      "{\\author A}}{\\pict\\pngblip 89504e470d0a}{\\*\\unknown x}{\\field{\\*\\fldinst HYPERLINK"
                      " x}{\\fldrslt link}} visible}")
        << u"link visible"_s;
    // The \pn group only describes the numbering and is dropped, while \pntext and \listtext hold
    // the number as it is displayed, with its tab, and are kept.
    QTest::newRow("list numbers kept") << QByteArray("{\\rtf1{\\*\\pn\\pnlvlbody\\pndec}{\\pntext 1.\\tab}first\\par"
                                                     "{\\listtext 2.\\tab}second}")
                                       << u"1.\tfirst\u20292.\tsecond"_s;
    // Three of the four braces are the binary data and the fourth closes the group. A reader that
    // parsed the data would close the outer group too early and lose the b.
    QTest::newRow("\\bin data skipped") << QByteArray("{\\rtf1 a{\\*\\blob\\bin3 }}}}b}") << u"ab"_s;
    QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v hidden}b}") << u"ab"_s;
    QTest::newRow("special characters") << QByteArray("{\\rtf1 a\\emdash b\\~c\\bullet}") << u"a\u2014b\u00A0c\u2022"_s;
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}") << u"a\u2028b\tc"_s;
    // Line ends in the source are not text, and the final \par ends the last paragraph without
    // opening an empty one after it.
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par\r\ntwo\\par\r\n}") << u"one\u2029two"_s;
}

void TestRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);

    bool ok = false;
    QStringList warnings;
    const auto document = read(rtf, &ok, &warnings);
    QVERIFY2(ok, qPrintable(warnings.join(u'\n')));
    // The text is joined from the blocks because toPlainText() would turn U+2028 and U+2029 into
    // line feeds and the no-break space into a blank, hiding what some rows check.
    QString text;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        text += (block == document->begin() ? QString() : QString(QChar::ParagraphSeparator)) + block.text();
    QCOMPARE(text, expected);
}

void TestRtfReader::characterFormats()
{
    // The colour table opens with an empty entry, the automatic colour, so \cf1 is red and \cf2
    // blue. \fs counts half points: \fs24 is 12 pt and \fs40 is 20 pt. Each property is switched
    // off before the next one starts, so a leak would show in the following word.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 " + gbkEscapes(u"宋体"_s)
        + ";}{\\f1\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
          "\\pard\\f0\\fs24 plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\strike gone\\strike0 "
          "\\cf1 red\\cf0  \\f1\\fs40 big{\\b\\cf2 inner} after\\par}";
    const auto document = read(rtf);

    QCOMPARE(formatOf(*document, u"plain"_s).fontFamilies().toStringList(), QStringList{u"宋体"_s});
    QCOMPARE(formatOf(*document, u"plain"_s).fontPointSize(), 12.0);
    QCOMPARE(formatOf(*document, u"plain"_s).fontWeight(), int(QFont::Normal));
    QCOMPARE(formatOf(*document, u"bold"_s).fontWeight(), int(QFont::Bold));
    QVERIFY(formatOf(*document, u"italic"_s).fontItalic());
    QVERIFY(!formatOf(*document, u"under"_s).fontItalic());
    QVERIFY(formatOf(*document, u"under"_s).fontUnderline());
    QVERIFY(formatOf(*document, u"gone"_s).fontStrikeOut());
    QCOMPARE(formatOf(*document, u"red"_s).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatOf(*document, u"big"_s).fontFamilies().toStringList(), QStringList{u"Arial"_s});
    QCOMPARE(formatOf(*document, u"big"_s).fontPointSize(), 20.0);
    // \cf0 has to take the colour away rather than set black, so that the text follows the default
    // colour again.
    QCOMPARE(formatOf(*document, u"big"_s).hasProperty(QTextFormat::ForegroundBrush), false);
    QCOMPARE(formatOf(*document, u"inner"_s).foreground().color(), QColor(0, 0, 255));
    QCOMPARE(formatOf(*document, u"inner"_s).fontWeight(), int(QFont::Bold));
    // The group's end restores the properties before it.
    QCOMPARE(formatOf(*document, u"after"_s).fontWeight(), int(QFont::Normal));
    // The size was set before the inner group opened, so it is still in force after it, whereas
    // the bold set inside is gone.
    QCOMPARE(formatOf(*document, u"after"_s).fontPointSize(), 20.0);

    // A font name written with \u, as newer word processors do.
    const auto unicodeName = read("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\uc1\\u24494?\\u36719?"
                                  "\\u38597?\\u40657?;}}\\f0 x}");
    QCOMPARE(formatOf(*unicodeName, u"x"_s).fontFamilies().toStringList(), QStringList{u"微软雅黑"_s});
}

void TestRtfReader::paragraphFormats()
{
    // Each \pard drops the paragraph properties before it, so every paragraph shows only its own.
    // The sign of \sl matters: negative is an exact line height, here 360 / 15 = 24 pixels, while
    // positive is a minimum.
    const auto document = read(
        "{\\rtf1 \\pard\\qc centered\\par\\pard\\li720\\ri360\\fi-360\\sb120\\sa240 indented\\par"
        "\\pard\\qr right\\par\\pard\\qj\\sl-360 justified\\par\\pard left\\par}");
    // Five \par make five blocks; the last one adds no empty sixth.
    QCOMPARE(document->blockCount(), 5);
    const QTextBlockFormat centered = document->findBlockByNumber(0).blockFormat();
    QCOMPARE(centered.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlockFormat indented = document->findBlockByNumber(1).blockFormat();
    QCOMPARE(indented.leftMargin(), 48.0); // 720 twips at 96 dpi
    QCOMPARE(indented.rightMargin(), 24.0);
    QCOMPARE(indented.textIndent(), -24.0);
    QCOMPARE(indented.topMargin(), 8.0);
    QCOMPARE(indented.bottomMargin(), 16.0);
    // The paragraph before was centred, so this shows that \pard puts the alignment back as well.
    QCOMPARE(indented.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(document->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QTextBlockFormat justified = document->findBlockByNumber(3).blockFormat();
    QCOMPARE(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QCOMPARE(justified.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    QCOMPARE(justified.lineHeight(), 24.0);
    QCOMPARE(document->findBlockByNumber(4).blockFormat().leftMargin(), 0.0);
}

// Lengths beyond the largest page (22 inches, 2112 pixels) stop there, so that
// a damaged document's paragraphs still lay out.
void TestRtfReader::paragraphLengthsBeyondAPage()
{
    // The limit is 22 inches * 1440 = 31680 twips, and 31680 / 15 = 2112 pixels. There is no
    // \pard, so b, c and d inherit the format of a.
    const auto document = read("{\\rtf1 \\sl33333333\\li99999999\\sb99999999 a\\par b\\par c\\par d}");
    const QTextBlockFormat format = document->findBlockByNumber(0).blockFormat();
    QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::MinimumHeight));
    QCOMPARE(format.lineHeight(), 2112.0);
    QCOMPARE(format.leftMargin(), 2112.0);
    QCOMPARE(format.topMargin(), 2112.0);
    // Far narrower than the left margin of 2112 pixels, so the layout has to cope with a paragraph
    // that has no room left for its text.
    document->setTextWidth(300);
    QVERIFY(document->size().height() >= 4 * 2112.0); // each line at least its minimum height
    QCOMPARE(document->toPlainText(), u"a\nb\nc\nd"_s);
}

// Cell boundaries stop 22 inches from the margin too: the columns keep widths in range.
void TestRtfReader::cellBoundariesBeyondAPage()
{
    // The parameters don't fit in 32 bits either. They stop at -31680 and 31680 twips, each
    // keeping its sign.
    const auto document = read("{\\rtf1\\trowd\\cellx-99999999999\\cellx99999999999\\intbl a\\cell b\\cell\\row}");
    QTextTable *table = nullptr;
    // Keeps the first table among the root's frames; qobject_cast gives null for a frame that is
    // no table.
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    QCOMPARE(table->columns(), 2);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 2);
    // The second column runs from one limit to the other: 63360 twips, or 4224 pixels.
    QCOMPARE(widths.at(1).rawValue(), 2 * 31680 / 15.0);
}

void TestRtfReader::table()
{
    // Border controls apply to the cell that the next \cellx closes, so \clbrdrt reaches only the
    // first one. The second row starts again with \trowd and repeats the boundaries but not the
    // border. Its last cell holds two paragraphs.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936 before\\par"
                           "\\trowd\\trgaph108\\clbrdrt\\brdrs\\cellx1440\\cellx4320"
                           "\\pard\\intbl "
        + gbkEscapes(u"项目"_s) + "\\cell\\pard\\intbl " + gbkEscapes(u"结果"_s)
        + "\\cell\\row"
          "\\trowd\\cellx1440\\cellx4320\\pard\\intbl A\\cell\\pard\\intbl B1\\par B2\\cell\\row"
          "\\pard after\\par}";
    const auto document = read(rtf);
    QTextTable *table = nullptr;
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    // Selects from the first to the last position of a cell. selectedText() writes a paragraph
    // break as U+2029, which is why the two-paragraph cell is compared with that character and not
    // a line feed.
    auto cellText = [&](int row, int column) {
        QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
        cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    QCOMPARE(cellText(0, 0), u"项目"_s);
    QCOMPARE(cellText(0, 1), u"结果"_s);
    QCOMPARE(cellText(1, 0), u"A"_s);
    QCOMPARE(cellText(1, 1), u"B1\u2029B2"_s);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 2);
    QCOMPARE(widths.at(0).rawValue(), 96.0); // 1440 twips
    // \cellx gives right edges and not widths: (4320 - 1440) / 15 = 192.
    QCOMPARE(widths.at(1).rawValue(), 192.0);
    // The first cell of the first row declares its top line only, and no colour: black.
    const QTextTableCellFormat bordered = table->cellAt(0, 0).format().toTableCellFormat();
    QVERIFY(bordered.topBorder() > 0);
    QCOMPARE(bordered.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(bordered.topBorderBrush().color(), QColor(Qt::black));
    QCOMPARE(bordered.bottomBorder(), 0.0);
    // The border must neither spread to the next cell nor carry over into the next row.
    QCOMPARE(table->cellAt(0, 1).format().toTableCellFormat().topBorder(), 0.0);
    QCOMPARE(table->cellAt(1, 0).format().toTableCellFormat().topBorder(), 0.0);
    QCOMPARE(table->format().cellPadding(), 108 / 15.0); // \trgaph
    QCOMPARE(document->firstBlock().text(), u"before"_s);
    QCOMPARE(document->lastBlock().text(), u"after"_s);
}

void TestRtfReader::plainText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    // Nothing tells the reader which encoding the bytes are in: the same text must come out
    // whether it arrives as UTF-8 or as GBK.
    QTest::newRow("UTF-8") << kChinese.toUtf8() << kChinese;
    QTest::newRow("GBK") << zedirezov::encodeGbk(kChinese) << kChinese;
    // Without an RTF header braces are ordinary characters, and so are the brackets of an
    // expression.
    QTest::newRow("brackets stay") << QByteArray("[db.\"name\"] {not rtf}") << u"[db.\"name\"] {not rtf}"_s;
    // A CR LF pair is one break, not two; the empty line in the next row therefore gives exactly
    // one empty paragraph.
    QTest::newRow("two lines") << QByteArray("a\r\nb") << u"a\nb"_s;
    QTest::newRow("three paragraphs") << QByteArray("a\r\n\r\nb") << u"a\n\nb"_s;
}

void TestRtfReader::plainText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    // Makes sure that the row really takes the path for plain text.
    QVERIFY(!RtfReader::isRtf(data));
    const auto document = read(data);
    QCOMPARE(document->toPlainText(), expected);
}

// A word of hundreds of thousands of characters (a damaged document) may break every
// 300 characters, so that laying it out costs its length, not the square of it;
// words of any real length and Chinese text are left as they are.
void TestRtfReader::endlessWord_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("breaks");
    // 300000 characters at one break per 300 give the 1000 breaks expected below.
    const QString word(300000, u'F');
    QTest::newRow("RTF") << QByteArray("{\\rtf1 " + word.toLatin1() + "}") << word << 1000;
    QTest::newRow("plain text") << word.toLatin1() << word << 1000;
    // 180000 characters in all, but no word longer than eight letters, so nothing may be inserted.
    // The expected text ends in a blank because the trailing one has to be kept.
    const QString words = QString(u"findings "_s).repeated(20000);
    QTest::newRow("words") << QByteArray("{\\rtf1 " + words.toLatin1() + "}") << words.trimmed() + u' ' << 0;
    // 220000 characters without a single blank, yet no breaks are expected: lines can already
    // break between Chinese characters, so the reader must not judge by the lack of blanks alone.
    const QString chinese = kChinese.repeated(20000);
    QTest::newRow("Chinese") << chinese.toUtf8() << chinese << 0;
}

void TestRtfReader::endlessWord()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(int, breaks);
    const auto document = read(data);
    // From here on the name hides the helper read(), so the document has to be loaded before this
    // line.
    QString read = document->toPlainText();
    // The breaks are zero-width spaces. They are counted first because remove() below takes them
    // out of the string itself; what is left must be the input, character for character.
    QCOMPARE(int(read.count(QChar(0x200B))), breaks);
    QCOMPARE(read.remove(QChar(0x200B)), text);
    document->setTextWidth(340);
    QElapsedTimer timer;
    timer.start();
    // Qt can give the height only once the whole document is laid out, so asking for it brings
    // that work under the timer.
    QVERIFY(document->size().height() > 1000);
    // Laid out in the time of its lines: without the breaks Qt takes tens of seconds.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestRtfReader::damaged_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expectedStart");

    // Neither the group nor the text after \b is closed, and the text up to the very end is still
    // expected.
    QTest::newRow("truncated") << QByteArray("{\\rtf1 abc\\b def") << u"abcdef"_s;
    // z is no hex digit, so the escape gives no byte; what stood before it stays.
    QTest::newRow("broken escape") << QByteArray("{\\rtf1 ab\\'z") << u"ab"_s;
    // Five thousand groups opened and none closed: the depth must not exhaust the reader, and the
    // text before them must remain.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 top") + QByteArray(5000, '{') + "x" << u"top"_s;
    // Both numbers are beyond 32 bits, one as a font size and one as a character.
    QTest::newRow("huge parameter") << QByteArray("{\\rtf1\\fs99999999999999 a\\u99999999999 b") << u"a"_s;
    // The length asks for far more bytes than are left, so the skip has to stop at the end of the
    // data.
    QTest::newRow("\\bin beyond the end") << QByteArray("{\\rtf1 a\\bin999999 xyz") << u"a"_s;
    // An absurd width, a negative height and picture data that breaks off, with the group left
    // open as well.
    QTest::newRow("picture cut off") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picwgoal99999999\\pichgoal-5 89504E470D")
                                     << u"a"_s;
    // Twenty thousand cells for a row that declares one boundary and never reaches \row. The
    // expected text starts with a line feed because a QTextDocument keeps an empty block ahead of
    // a table at its start.
    QTest::newRow("cells without end") << QByteArray("{\\rtf1\\trowd\\cellx100")
            + QByteArray("\\intbl a\\cell").repeated(20000)
                                       << u"\na"_s;
}

void TestRtfReader::damaged()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expectedStart);
    bool ok = true;
    QStringList warnings;
    const auto document = read(rtf, &ok, &warnings);
    // Damage has to be reported both ways, by the result and by at least one warning, while the
    // text read before it stays in the document.
    QVERIFY(!ok);
    QVERIFY(!warnings.isEmpty());
    QVERIFY2(document->toPlainText().startsWith(expectedStart), qPrintable(document->toPlainText()));
}

// The rich views of a real Chinese template: RTF in the PropData attribute.
void TestRtfReader::richViewOfRealTemplate()
{
    QFile file(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/cn-ticket__Ticketturnover.fr3"));
    if (!file.open(QIODevice::ReadOnly))
        FIXTURE_ABSENT("the real templates are not at hand");
    const QByteArray xml = file.readAll();
    // [^>]* keeps the match inside one tag, so the attribute found belongs to the rich view itself
    // and not to a later object.
    static const QRegularExpression richView(u"<TfrxRichView[^>]*PropData=\"([0-9A-F]+)\""_s);
    const auto match = richView.match(QString::fromLatin1(xml));
    QVERIFY(match.hasMatch());
    const QByteArray propData = QByteArray::fromHex(match.captured(1).toLatin1());
    // "RichEdit" as a short string, the binary marker, a 4-byte length, then the RTF.
    QCOMPARE(propData.mid(1, 8), QByteArray("RichEdit"));
    // 1 length byte + 8 letters + 1 marker byte + 4 length bytes = 14 bytes ahead of the RTF.
    const QByteArray rtf = propData.mid(14);
    QVERIFY(RtfReader::isRtf(rtf));

    bool ok = false;
    const auto document = read(rtf, &ok);
    QVERIFY(ok);
    QVERIFY2(document->toPlainText().startsWith(u"备注： [frxDBDataset.\"remarks\"]"_s),
             qPrintable(document->toPlainText()));
    const QTextCharFormat format = formatOf(*document, u"备注"_s);
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{u"宋体"_s});
    QCOMPARE(format.fontPointSize(), 10.0);
}

// Documents damaged at random: the reader returns, whatever it makes of them.
namespace {

// A picture of 3 x 2 pixels as a file of the format holds it, in hex.
QByteArray tinyPicture(const char *format)
{
    // Encoded at run time with Qt's own writers, so the sample holds real picture data without a
    // file beside the test.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toHex();
}

} // namespace

void TestRtfReader::randomDamage()
{
    // One document with fonts, colours, both kinds of character escape, a bordered table row and
    // two pictures, so that an edit can land in any of these parts. From the BMP the first 28 hex
    // digits are cut, which are the 14 bytes of its file header: \dibitmap data begins at the
    // header after it.
    const QByteArray sample = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "
        + gbkEscapes(u"宋体"_s)
        + ";}}{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator x;}"
          "\\pard\\qc\\b\\f0\\fs24 "
        + gbkEscapes(kChinese)
        + "\\b0\\par\\uc1\\u36229?\\line\\tab "
          "\\trowd\\trrh400\\clbrdrt\\brdrs\\brdrw15\\brdrcf1\\cellx1440\\cellx2880\\pard\\intbl A\\cell B\\cell\\row"
          "{\\pict\\pngblip\\picwgoal300\\pichgoal300 "
        + tinyPicture("PNG")
        + "}"
          "{\\pict\\dibitmap0\\picscalex50 "
        + tinyPicture("BMP").mid(28) + "}\\pard\\li720 end\\par}";
    // Made of the characters that RTF syntax uses, so that edits tend to give new control words,
    // parameters and groups rather than mere noise.
    static const QByteArray alphabet = "{}\\'*;0123456789-abcdefghijklmnopqrstuvwxyz \r\n";
    // The fixed seed gives the same damaged documents on every run, so a failure can be repeated.
    QRandomGenerator random(1899);
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = sample;
        // The upper bound is exclusive: 1 to 11 edits.
        const int edits = int(random.bounded(1, 12));
        // A truncation at position 0 leaves nothing, and bounded() needs a size above zero, hence
        // the check for an empty array.
        for (int e = 0; e < edits && !damaged.isEmpty(); ++e) {
            const int at = int(random.bounded(int(damaged.size())));
            // Four kinds of damage with equal chances: overwrite a byte, insert one, remove 1 to
            // 7, or cut off everything from the position on.
            switch (random.bounded(4)) {
            case 0: damaged[at] = alphabet.at(random.bounded(int(alphabet.size()))); break;
            case 1: damaged.insert(at, alphabet.at(random.bounded(int(alphabet.size())))); break;
            case 2: damaged.remove(at, int(random.bounded(1, 8))); break;
            default: damaged.truncate(at); break;
            }
        }
        // A new document and reader each round, so that no round depends on what an earlier one
        // left behind.
        QTextDocument document;
        RtfReader reader;
        // The result is ignored because an edit may well leave a valid document; what counts is
        // that the call comes back.
        reader.read(damaged, &document);
    }
    // For 3000 rounds this allows just under 7 ms each on average.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

// QTEST_MAIN sets up an application object, which the fonts and layout of a QTextDocument need.
// The moc include follows because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
