// The disc's escaping of database texts, for pages and for script data, and its rule for names.
#include "disc/discfiles.h"
#include "disc/webtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

// Qt Test runs each slot ending in _data first, then calls the slot of the same name once for each
// row, so a new case needs only a new row.
class TestWebText : public QObject
{
    Q_OBJECT

private slots:
    void escapesForPages_data();
    void escapesForPages();
    void escapesForScriptData_data();
    void escapesForScriptData();
    void level1Names_data();
    void level1Names();
};

void TestWebText::escapesForPages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("page");
    QTest::newRow("markup") << u"</script><img src=x onerror=alert(1)>"_s
                            << u"&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"_s;
    // The ampersand has to be escaped before the quotes or in the same pass. Replaced after them,
    // the & of &quot; would itself become &amp;.
    QTest::newRow("quotes and ampersand") << u"a\"b'c&d"_s << u"a&quot;b&#39;c&amp;d"_s;
    QTest::newRow("control characters dropped") << u"王\x01芳\x7F"_s << u"王芳"_s;
    QTest::newRow("line breaks and tabs kept") << u"a\n\tb"_s << u"a\n\tb"_s;
    QTest::newRow("plain Chinese") << u"肝囊肿"_s << u"肝囊肿"_s;
}

void TestWebText::escapesForPages()
{
    QFETCH(QString, text);
    QFETCH(QString, page);
    QCOMPARE(disc::html(text), page);
}

void TestWebText::escapesForScriptData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("closing script") << u"</script>"_s << u"\"\\u003c/script\\u003e\""_s;
    QTest::newRow("quote and backslash") << u"a\"b\\c"_s << u"\"a\\\"b\\\\c\""_s;
    // JSON allows U+2028 and U+2029 raw in a string, but older JavaScript took them as line ends,
    // which a string literal may not contain.
    QTest::newRow("line separators") << u"a\u2028b\u2029"_s << u"\"a\\u2028b\\u2029\""_s;
    QTest::newRow("line break") << u"a\r\nb"_s << u"\"a\\u000d\\nb\""_s;
    QTest::newRow("ampersand") << u"&amp;"_s << u"\"\\u0026amp;\""_s;
}

void TestWebText::escapesForScriptData()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    // The exact comparison fixes the spelling of the escapes; reading the literal back catches a
    // row whose expected literal is itself wrong. The brackets make a one-element array, as a
    // document's top level must be an array or object.
    const QString written = disc::jsonString(text);
    QCOMPARE(written, literal);
    // What a script reads back is the text itself.
    const QJsonDocument parsed = QJsonDocument::fromJson((u"["_s + written + u"]"_s).toUtf8());
    QCOMPARE(parsed.array().at(0).toString(), text);
}

void TestWebText::level1Names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("level1");
    QTest::newRow("DICOM object") << u"P1234567/S89ABCDE/0123ABCD"_s << true;
    QTest::newRow("page") << u"IHE_PDI/D0000001.HTM"_s << true;
    QTest::newRow("picture") << u"IHE_PDI/D0000001/I0001.JPG"_s << true;
    QTest::newRow("lower case") << u"IHE_PDI/d0000001.htm"_s << false;
    QTest::newRow("nine characters") << u"ABCDEFGHI.TXT"_s << false;
    QTest::newRow("long extension") << u"INDEX.HTML"_s << false;
    // A dot may stand only in the last part of the path.
    QTest::newRow("folder with a dot") << u"A.B/C"_s << false;
    QTest::newRow("dash") << u"A-B.TXT"_s << false;
    // The file name counts as a level: seven folders and H make eight.
    QTest::newRow("eight levels") << u"A/B/C/D/E/F/G/H"_s << true;
    QTest::newRow("nine levels") << u"A/B/C/D/E/F/G/H/I"_s << false;
}

void TestWebText::level1Names()
{
    QFETCH(QString, path);
    QFETCH(bool, level1);
    QCOMPARE(disc::isLevel1Path(path), level1);
}

QTEST_GUILESS_MAIN(TestWebText)
#include "tst_webtext.moc"
