// Small templates with a script, prepared as the viewer prepares them: what each
// script does to the printed page (visibility, colours, texts, variables, loops,
// calls), and how a script that cannot run is stopped and reported.

#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;

namespace {

// Escaping has to come before the newline replacement: the other way round the ampersands of the
// character references would be escaped too, and the script would hold them as plain text. The
// references are needed because an XML reader turns a raw newline in an attribute into a space,
// which would join the script's lines and spoil the line numbers some probes look for.
QString xmlText(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(u"\n"_s, u"&#13;&#10;"_s);
    return out;
}

// One page, one data band of the data set "db" with a memo, a second memo, a
// shape and a picture; `handlers` are extra attributes of the elements.
QByteArray templateWith(const QString &script, const QString &memoEvents = {}, const QString &pageEvents = {},
                        const QString &bandEvents = {})
{
    // The four-argument arg() fills the places in one pass, so a "%1" inside a script is not taken
    // for a place. Only the script is escaped; the event arguments go in as they are and must
    // already be whole attributes, such as OnBeforePrint="Memo1OnBeforePrint". Memo2 prints
    // [Total], which lets a row show a variable's value without a handler of its own.
    const QString xml = uR"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.8.27" ScriptLanguage="PascalScript" ScriptText.Text="%1">
<TfrxDataPage Name="Data"><TfrxADOQuery Name="Q" UserName="Q"/></TfrxDataPage>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" %3>
<TfrxMasterData Name="MasterData1" Left="0" Top="100" Width="718" Height="40" DataSet="db" DataSetName="db" %4>
<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20" Text="[db.&#34;name&#34;]" %2/>
<TfrxMemoView Name="Memo2" Left="300" Top="0" Width="300" Height="20" Text="[Total]"/>
<TfrxShapeView Name="Shape1" Left="610" Top="0" Width="20" Height="20"/>
<TfrxPictureView Name="Picture1" Left="640" Top="0" Width="20" Height="20"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>)"_s.arg(xmlText(script), memoEvents, pageEvents, bandEvents);
    return xml.toUtf8();
}

// The pointers lead into r, in page order and then item order, and are good only as long as r
// lives and its lists stay unchanged.
QList<const PreparedItem *> itemsNamed(const PreparedReport &r, const QString &name)
{
    QList<const PreparedItem *> out;
    for (const PreparedPage &page : r.pages)
        for (const PreparedItem &item : page.items)
            if (item.name == name)
                out.append(&item);
    return out;
}

// "text:Memo1=55", "absent:Shape1", "color:Memo1=#ff0000", "fill:Memo1=#0000ff",
// "count:Memo1=2", "picture:Picture1", "error:text in the error list".
QString check(const PreparedReport &r, const QString &probe)
{
    // An empty result means the probe holds; otherwise the text says what was found instead. Only
    // the first colon separates, so a colon later in the probe belongs to the wanted text.
    const qsizetype colon = probe.indexOf(u':');
    const QString kind = probe.left(colon);
    const QString rest = probe.mid(colon + 1);
    // Handled before the split at "=", since the text looked for is free and need not name an
    // item. One error that contains it is enough.
    if (kind == u"error") {
        for (const QString &e : r.errors)
            if (e.contains(rest))
                return {};
        return u"no error with “%1” in: %2"_s.arg(rest, r.errors.join(u" | "_s));
    }
    const QString name = rest.section(u'=', 0, 0);
    // From the first "=" to the end, so a wanted text may hold further "=" signs. Without one, as
    // in "absent:Shape1", it is empty and name is the whole rest.
    const QString want = rest.section(u'=', 1);
    const auto items = itemsNamed(r, name);
    // This probe and "count" must come before the check for an empty list, because finding no item
    // is a valid answer for them and a failure for the kinds below.
    if (kind == u"absent")
        return items.isEmpty() ? QString() : u"%1 is printed"_s.arg(name);
    if (kind == u"count")
        return QString::number(items.size()) == want ? QString() : u"%1 printed %2 times"_s.arg(name).arg(items.size());
    if (items.isEmpty())
        return u"%1 is not printed"_s.arg(name);
    // Only the first printed item is compared; a probe on a band printed several times says
    // nothing of the later copies.
    const PreparedItem &item = *items.first();
    // Colours are compared by QColor::name(), which gives lower-case #rrggbb, so a probe must be
    // written that way. A kind not listed here leaves this empty and so fails against a non-empty
    // wanted value.
    QString got;
    if (kind == u"text")
        got = item.lines.join(u"\n"_s);
    else if (kind == u"color")
        got = item.color.name();
    else if (kind == u"fill")
        got = item.fill.isValid() ? item.fill.name() : u"none"_s;
    else if (kind == u"picture")
        return item.picture.isNull() ? u"%1 has no picture"_s.arg(name) : QString();
    return got == want ? QString() : u"%1: %2 is “%3”, not “%4”"_s.arg(name, kind, got, want);
}

} // namespace

// Qt Test calls the private slots in the order declared here, and fills effectOnPage's table from
// the slot of the same name ending in _data. No slot leaves anything for the next: they build
// their own template, data and preparer.
class TestScript : public QObject
{
    Q_OBJECT

private slots:
    void effectOnPage_data();
    void effectOnPage();
    void pictureInsideRootIsRead();
    void pictureThatIsAFifoIsRefused();
    void unsupportedNamedOnceAndRestRuns();
    void withoutScriptNothingChanges();
};

// The values of a row must follow the order and types of the columns, and the column names are
// what effectOnPage fetches by. The rows count on its data: name is "Wang" and result is "high".
void TestScript::effectOnPage_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("memoEvents");
    QTest::addColumn<QString>("pageEvents");
    QTest::addColumn<QStringList>("checks");

    const QString onMemo = u"OnBeforePrint=\"Memo1OnBeforePrint\""_s;
    auto handler = [](const QString &body, const QString &decls = {}) {
        return u"%1\nprocedure Memo1OnBeforePrint(Sender: TfrxComponent);\n%2begin\n%3\nend;\n\nbegin\n\nend."_s.arg(
            QString(), decls, body);
    };

    // The second probe makes sure that hiding the shape leaves the memo beside it printed.
    QTest::newRow("shape hidden") << handler(u"  Shape1.Visible := False;"_s) << onMemo << QString()
                                  << QStringList{u"absent:Shape1"_s, u"text:Memo1=Wang"_s};
    QTest::newRow("abnormal value red") << handler(
        u"  if <db.\"result\"> <> 'normal' then\n    Memo1.Font.Color := clRed;"_s)
                                        << onMemo << QString() << QStringList{u"color:Memo1=#ff0000"_s};
    // The name is 'Wang', so the condition is false and the assignment must not run.
    QTest::newRow("normal value stays black")
        << handler(u"  if <db.\"name\"> <> 'Wang' then Memo1.Font.Color := clRed;"_s) << onMemo << QString()
        << QStringList{u"color:Memo1=#000000"_s};
    // In $00FF0000 the bytes after the leading 00 are blue, green, red: FF is blue, which Qt names
    // #0000ff.
    QTest::newRow("fill from a BGR hex literal")
        << handler(u"  Memo1.Color := $00FF0000;"_s) << onMemo << QString() << QStringList{u"fill:Memo1=#0000ff"_s};
    // The script only joins the strings; the bracketed expression is still evaluated afterwards,
    // when the memo is printed. The next row is the opposite case, where "[x]" stays as written.
    QTest::newRow("text set before print is expanded") << handler(u"  Memo1.Memo.Text := 'Dr. ' + '[db.\"name\"]';"_s)
                                                       << onMemo << QString() << QStringList{u"text:Memo1=Dr. Wang"_s};
    QTest::newRow("text set after the data prints as it is")
        << u"procedure Memo1OnAfterData(Sender: TfrxComponent);\nbegin\n  Memo1.Text := '[x] ' + UpperCase(<db.\"name\">);\nend;\nbegin\nend."_s
        << u"OnAfterData=\"Memo1OnAfterData\""_s << QString() << QStringList{u"text:Memo1=[x] WANG"_s};
    // Tripled quotes in Pascal put a quote into the string, so the variable's value is the
    // expression 'sum: ' + IntToStr(6 * 7). It is evaluated when Memo2 prints [Total], giving
    // "sum: 42".
    QTest::newRow("variable set at start") << u"begin\n  Set('Total', '''sum: ''' + ' + IntToStr(6 * 7)');\nend."_s
                                           << QString() << QString() << QStringList{u"text:Memo2=sum: 42"_s};
    // Get gives 5, so the first number is 6 and the second 5, joined to "65" as texts. Memo2 then
    // prints the variable itself.
    QTest::newRow("report variables set and read") << handler(
        u"  Report.Variables['Total'] := 5;\n  Memo1.Text := IntToStr(Get('Total') + 1) + IntToStr(Report.Variables['Total']);"_s)
                                                   << onMemo << QString()
                                                   << QStringList{u"text:Memo1=65"_s, u"text:Memo2=5"_s};
    QTest::newRow("script variable seen by a memo") << u"var Total: Integer;\nbegin\n  Total := 7;\nend."_s << QString()
                                                    << QString() << QStringList{u"text:Memo2=7"_s};
    // Both ends of a range count: 1 to 10 adds 55, and 3 downto 1 runs three times for 300 more,
    // together 355.
    QTest::newRow("for loop sums") << handler(
        u"  s := 0;\n  for i := 1 to 10 do s := s + i;\n  for i := 3 downto 1 do s := s + 100;\n  Memo1.Text := IntToStr(s);"_s,
        u"var i, s: Integer;\n"_s) << onMemo
                                   << QString() << QStringList{u"text:Memo1=355"_s};
    // The while loop leaves s = "123" and i = 3; repeat tests after its body and counts i down to
    // 0.
    QTest::newRow("while and repeat") << handler(
        u"  s := '';\n  i := 0;\n  while i < 3 do begin Inc(i); s := s + IntToStr(i); end;\n  repeat Dec(i) until i = 0;\n  Memo1.Text := s + '/' + IntToStr(i);"_s,
        u"var i: Integer; s: String;\n"_s)
                                      << onMemo << QString() << QStringList{u"text:Memo1=123/0"_s};
    // Swap changes the caller's p and q only if var parameters are passed by reference: "y" and
    // "x", then Twice(7) = 14. Sender must be the memo whose event is running.
    QTest::newRow("function and var parameter")
        << u"function Twice(x: Integer): Integer;\nbegin\n  Result := x * 2;\nend;\n\nprocedure Swap(var a, b: String);\nvar t: String;\nbegin\n  t := a; a := b; b := t;\nend;\n\nprocedure Memo1OnBeforePrint(Sender: TfrxComponent);\nvar p, q: String;\nbegin\n  p := 'x'; q := 'y';\n  Swap(p, q);\n  TfrxMemoView(Sender).Text := p + q + IntToStr(Twice(7));\nend;\n\nbegin\nend."_s
        << onMemo << QString() << QStringList{u"text:Memo1=yx14"_s};
    // "Wang" has four letters, just past the range 1..3, so the arm "4, 5" is taken: "long" and
    // "2.50".
    QTest::newRow("case with ranges and shared functions") << handler(
        u"  case Length(<db.\"name\">) of\n    1..3: Memo1.Text := 'short';\n    4, 5: Memo1.Text := Copy('long text', 1, 4) + FormatFloat('0.00', 2.5);\n  else Memo1.Text := 'other';\n  end;"_s)
                                                           << onMemo << QString()
                                                           << QStringList{u"text:Memo1=long2.50"_s};
    // Days is filled by the script's main block, which must therefore have run before the handler.
    // Positions count from 1: "n" is the third letter of "Mon".
    QTest::newRow("array and string functions")
        << u"var Days: array[1..3] of string;\nprocedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Memo1.Text := Days[2] + IntToStr(Pos('n', Days[2])) + Trim('  a  ');\nend;\nbegin\n  Days[1] := 'Sun'; Days[2] := 'Mon'; Days[3] := 'Tue';\nend."_s
        << onMemo << QString() << QStringList{u"text:Memo1=Mon3a"_s};
    // 2024 is a leap year, so February has 29 days and the day after the 29th is 1 March.
    QTest::newRow("date functions shared with the expressions") << handler(
        u"  Memo1.Text := IntToStr(DaysInMonth(2024, 2)) + ' ' + FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29) + 1);"_s)
                                                                << onMemo << QString()
                                                                << QStringList{u"text:Memo1=29 2024-03-01"_s};
    // The digits are the frame's left and top sides added up (5), the alignment (1) and bold with
    // italic (3), so a set has to turn into a number as well as answer "in".
    QTest::newRow("fonts, frames and alignment") << handler(
        u"  Memo1.Font.Style := [fsBold, fsItalic];\n  if fsBold in Memo1.Font.Style then Memo1.Frame.Typ := ftLeft + ftTop;\n  Memo1.HAlign := haRight;\n  Memo1.Text := IntToStr(Memo1.Frame.Typ) + IntToStr(Memo1.HAlign) + IntToStr(Memo1.Font.Style);"_s)
                                                 << onMemo << QString() << QStringList{u"text:Memo1=513"_s};
    QTest::newRow("script array seen by a memo from its first index")
        << u"var Names: array[1..3] of string;\nbegin\n  Names[1] := 'one'; Names[2] := 'two';\n  Memo2.Text := '[Names[1]] [Names[2]]';\nend."_s
        << QString() << QString() << QStringList{u"text:Memo2=one two"_s};
    // Q is the query on the template's data page. It is at its end from the start, so the loop
    // body never runs and both numbers are 0; setting a parameter must not stop the handler.
    QTest::newRow("data component has no rows") << handler(
        u"  n := 0;\n  Q.First;\n  while not Q.EOF do begin Inc(n); Q.Next; end;\n  Q.ParamByName('id').Value := 5;\n  Memo1.Text := IntToStr(n) + IntToStr(Q.RecordCount);"_s,
        u"var n: Integer;\n"_s) << onMemo << QString()
                                                << QStringList{u"text:Memo1=00"_s};
    // Exactly three: the bands shown by the handler replace the automatic pass, which would
    // otherwise print the memo once more.
    QTest::newRow("page built by hand")
        << u"procedure Page1OnManualBuild(Sender: TfrxComponent);\nvar i: Integer;\nbegin\n  for i := 1 to 3 do Engine.ShowBand(MasterData1);\nend;\nbegin\nend."_s
        << QString() << u"OnManualBuild=\"Page1OnManualBuild\""_s << QStringList{u"count:Memo1=3"_s};
    // CurY is 0 although the band's Top is 100 in the template: that Top does not move the band
    // down the page.
    QTest::newRow("engine values") << handler(
        u"  Memo1.Text := IntToStr(Engine.PageNo) + ' ' + IntToStr(Round(Engine.CurY));"_s)
                                   << onMemo << QString() << QStringList{u"text:Memo1=1 0"_s};
    QTest::newRow("ShowMessage to the error list") << u"begin\n  ShowMessage('hello ' + 'there');\nend."_s << QString()
                                                   << QString() << QStringList{u"error:hello there"_s};
    QTest::newRow("parse error: reported, prepared without the script")
        << u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Shape1.Visible := ;\nend;\nbegin\nend."_s
        << onMemo << QString() << QStringList{u"error:脚本第 3 行"_s, u"text:Memo1=Wang"_s, u"count:Shape1=1"_s};
    // The number in the message is the limit set in effectOnPage; the two must be changed
    // together.
    QTest::newRow("endless loop stopped") << handler(u"  while True do Memo1.Left := 0;"_s) << onMemo << QString()
                                          << QStringList{u"error:运行超过 100000 步"_s, u"text:Memo1=Wang"_s};
    // The length doubles on each pass, over a billion characters after 30, so the step limit would
    // come far too late and the string's own limit has to stop it.
    QTest::newRow("text doubled without end stopped")
        << handler(u"  s := 'x';\n  while True do s := s + s;"_s, u"var s: String;\n"_s) << onMemo << QString()
        << QStringList{u"error:字符串超过"_s, u"text:Memo1=Wang"_s};
    // The depth limit has to strike here well before the 100000 steps are used up.
    QTest::newRow("endless recursion stopped")
        << u"procedure Deeper(n: Integer);\nbegin\n  Deeper(n + 1);\nend;\nprocedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Deeper(0);\nend;\nbegin\nend."_s
        << onMemo << QString() << QStringList{u"error:过程调用超过 64 层"_s, u"text:Memo1=Wang"_s};
    // effectOnPage sets no picture root, so this is also the case of a link with no root to lie
    // in.
    QTest::newRow("picture outside the backup set refused")
        << handler(u"  Picture1.FileLink := '/etc/hostname';"_s) << onMemo << QString()
        << QStringList{u"error:不在备份集中"_s};
    QTest::newRow("runtime fault named with its handler")
        << handler(u"  Memo1.Text := IntToStr(StrToInt('abc'));"_s) << onMemo << QString()
        << QStringList{u"error:Memo1OnBeforePrint 第 4 行"_s, u"text:Memo1=Wang"_s};
}

void TestScript::effectOnPage()
{
    QFETCH(QString, script);
    QFETCH(QString, memoEvents);
    QFETCH(QString, pageEvents);
    QFETCH(QStringList, checks);
    QString error;
    auto t = TemplateReader::read(templateWith(script, memoEvents, pageEvents), &error);
    QVERIFY2(t, qPrintable(error));
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"Wang"_s);
    data.setValue(u"db"_s, u"result"_s, u"high"_s);
    Preparer preparer(*t, &data);
    ScriptLimits limits;
    // Low enough that the endless loop ends quickly, and ample for the other rows.
    limits.steps = 100000;
    preparer.setScriptLimits(limits);
    // Kept in a variable because the probes below look into the same report.
    const PreparedReport r = preparer.prepare();
    QVERIFY(r.pageCount() >= 1);
    for (const QString &probe : std::as_const(checks)) {
        const QString why = check(r, probe);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
}

void TestScript::pictureInsideRootIsRead()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(QDir(root.path()).mkpath(u"pictures"_s));
    QVERIFY(image.save(root.filePath(u"pictures/red.png"_s)));
    // The script itself holds a single backslash, as Pascal strings have no escapes. The file was
    // saved under "pictures/red.png", so the separator has to be converted for it to be found.
    const QString script =
        u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Picture1.FileLink := 'pictures\\red.png';\nend;\nbegin\nend."_s;
    auto t = TemplateReader::read(templateWith(script, u"OnBeforePrint=\"Memo1OnBeforePrint\""_s), nullptr);
    QVERIFY(t);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"Wang"_s);
    Preparer preparer(*t, &data);
    preparer.setPictureRoot(root.path());
    const PreparedReport r = preparer.prepare();
    const QString why = check(r, u"picture:Picture1"_s);
    // The preparation's errors are added to the message, since they tell why the picture was not
    // read.
    QVERIFY2(why.isEmpty(), qPrintable(why + r.errors.join(u" | "_s)));

    // The same relative path climbing out of the root is refused.
    auto t2 = TemplateReader::read(
        templateWith(QString(script).replace(u"pictures\\red.png"_s, u"../../etc/hostname"_s),
                     u"OnBeforePrint=\"Memo1OnBeforePrint\""_s),
        nullptr);
    Preparer outside(*t2, &data);
    outside.setPictureRoot(root.path());
    // The temporary report lives until the end of this statement, and check returns a string of
    // its own, so nothing is left pointing into it.
    QVERIFY(check(outside.prepare(), u"error:不在备份集中"_s).isEmpty());
}

// A fifo in the backup set named as a picture is refused at once: opened for
// reading it would wait for a writer for ever.
void TestScript::pictureThatIsAFifoIsRefused()
{
    QTemporaryDir root;
    // encodeName gives the path in the bytes the file system uses, as mkfifo takes no QString.
    QVERIFY(::mkfifo(QFile::encodeName(root.filePath(u"red.png"_s)).constData(), 0600) == 0);
    const QString script =
        u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Picture1.FileLink := 'red.png';\nend;\nbegin\nend."_s;
    auto t = TemplateReader::read(templateWith(script, u"OnBeforePrint=\"Memo1OnBeforePrint\""_s), nullptr);
    QVERIFY(t);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"Wang"_s);
    Preparer preparer(*t, &data);
    preparer.setPictureRoot(root.path());
    // Another message than for a path outside the root: this one lies inside it and is refused for
    // what it is.
    QVERIFY(check(preparer.prepare(), u"error:不能读取"_s).isEmpty());
}

void TestScript::unsupportedNamedOnceAndRestRuns()
{
    // SeriesData is used twice but may be reported only once, and the last assignment shows that
    // the handler goes on after the unsupported ones.
    const QString script =
        u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Memo1.SeriesData[0].XSource := 'a';\n  Memo1.SeriesData[0].XSource := 'b';\n  Engine.AddAnchor('x');\n  Memo1.Text := 'rest ran';\nend;\nbegin\nend."_s;
    auto t = TemplateReader::read(templateWith(script, u"OnBeforePrint=\"Memo1OnBeforePrint\""_s), nullptr);
    QVERIFY(t);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"Wang"_s);
    Preparer preparer(*t, &data);
    const PreparedReport r = preparer.prepare();
    // The comma closes the name in the filter, so a longer name that begins the same way is not
    // counted.
    QCOMPARE(r.errors.filter(u"不支持的 Memo1.SeriesData,"_s).size(), 1);
    QCOMPARE(r.errors.filter(u"不支持的 Engine.AddAnchor,"_s).size(), 1);
    QVERIFY(check(r, u"text:Memo1=rest ran"_s).isEmpty());
    // Must be checked before the two lines below use the pointer.
    QVERIFY(preparer.script());
    QCOMPARE(preparer.script()->handlersRun(), QStringList{u"Memo1OnBeforePrint"_s});
    // The parentheses keep the macro from splitting the list at its comma. The names are expected
    // in the order in which the script first used them.
    QCOMPARE(preparer.script()->unsupported(), (QStringList{u"Memo1.SeriesData"_s, u"Engine.AddAnchor"_s}));
}

void TestScript::withoutScriptNothingChanges()
{
    // The assignment stands in the main block, which needs no event attribute to run, so a shape
    // still printed proves that the script was left out.
    auto t = TemplateReader::read(templateWith(u"begin\n  Shape1.Visible := False;\nend."_s), nullptr);
    QVERIFY(t);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"Wang"_s);
    Preparer preparer(*t, &data);
    preparer.setScriptEnabled(false);
    const PreparedReport r = preparer.prepare();
    QVERIFY(check(r, u"count:Shape1=1"_s).isEmpty());
    // With scripts disabled there is no script object at all, so callers of script() have to allow
    // for null.
    QVERIFY(!preparer.script());
}

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included here,
// after the definition.
QTEST_MAIN(TestScript)
#include "tst_script.moc"
