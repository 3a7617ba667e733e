// zedirezov-batch export of templates whose pages print nothing here: a script that
// builds its page by walking a database component of the designer's (no rows in a
// backup set), preview-click handlers and a missing OnStartReport procedure, as the
// hospital templates ru-hosp__Address_Leaf_Ar_A6 and ru-hosp__ListkiUb have them.
// Such a report is written, blank, with its warnings; it is neither skipped nor failed.
#include "../data/patientfixture.h"
#include "batchrun.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

// The page is built by its script; the data set it walks is a component of the designer's.
const QByteArray kManualBuild = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.8.27" OnStartReport="rAllOnStartReport" OnReportPrint="frxReportOnReportPrint" ScriptText.Text="procedure Page1OnManualBuild(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  Discharged.First;&#13;&#10;  while not Discharged.EOF do&#13;&#10;  begin&#13;&#10;    Engine.ShowBand(MasterData1);&#13;&#10;    Discharged.Next;&#13;&#10;  end;&#13;&#10;end;&#13;&#10;&#13;&#10;procedure Memo1OnPreviewClick(Sender: TfrxView; Button: TMouseButton; Shift: Integer; var Modified: Boolean);&#13;&#10;begin&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;&#13;&#10;end.">
  <TfrxDataPage Name="Data"><TfrxADOQuery Name="Discharged"/></TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="105" PaperHeight="148" OnManualBuild="Page1OnManualBuild">
    <TfrxMasterData Name="MasterData1" Top="18,89765" Width="359,05535" Height="60" RowCount="1">
      <TfrxMemoView Name="Memo1" Width="200" Height="20" Text="[Discharged.&#34;FIO&#34;]" OnPreviewClick="Memo1OnPreviewClick" OnMouseEnter="Memo1OnPreviewClick"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// A backup set of one patient whose row names the template.
QString writeSet(const QString &folder, const QByteArray &fr3)
{
    if (!QDir().mkpath(folder + u"/reportformat"_s))
        return {};
    QFile file(folder + u"/reportformat/a4p1.fr3"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(fr3) != fr3.size())
        return {};
    const QHash<QString, QVariant> row{{u"id"_s, 1},
                                       {u"csid"_s, 20240001.0},
                                       {u"name"_s, u"王芳"_s},
                                       {u"baogaoriqi"_s, QVariant()},
                                       {u"rep_format"_s, u"a4p1.fr3"_s},
                                       {u"imagepath"_s, QString()}};
    testing::writePatientDatabase(folder + u"/dir.fy"_s, {row}, u"5170264"_s);
    return folder;
}

QByteArray sharedTemplate(const QString &name)
{
    QFile file(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBatchBlank : public QObject
{
    Q_OBJECT

private slots:
    void writtenWithWarnings_data();
    void writtenWithWarnings();
};

void TestBatchBlank::writtenWithWarnings_data()
{
    QTest::addColumn<QString>("fixture"); // "small": the template above; else a shared real template
    QTest::addColumn<QString>("handler"); // the OnStartReport procedure the script lacks
    QTest::newRow("small") << u"small"_s << u"rAllOnStartReport"_s;
    QTest::newRow("ru-hosp__Address_Leaf_Ar_A6") << u"ru-hosp__Address_Leaf_Ar_A6.fr3"_s << u"rAllOnStartReport"_s;
    QTest::newRow("ru-hosp__ListkiUb") << u"ru-hosp__ListkiUb.fr3"_s << u"rAllOnStartReport"_s;
}

void TestBatchBlank::writtenWithWarnings()
{
    QFETCH(QString, fixture);
    QFETCH(QString, handler);
    const QByteArray fr3 = fixture == u"small" ? kManualBuild : sharedTemplate(fixture);
    if (fr3.isEmpty())
        FIXTURE_ABSENT("the real templates are not at hand");
    QTemporaryDir dir;
    const QString set = writeSet(dir.filePath(u"set"_s), fr3);
    QVERIFY(!set.isEmpty());
    const QString out = dir.filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    const testing::BatchRun r = testing::runBatchCommand(
        {u"--backup-set"_s, set, u"export"_s, u"--all"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out});
    QCOMPARE(r.status, 3); // written with warnings
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{u"王芳.pdf"_s});
    QVERIFY2(r.err.contains(u"warning: patient 1: 脚本中没有 Report.OnStartReport 的过程 %1\n"_s.arg(handler)),
             qPrintable(r.err));
    // What only a user at the preview or a printer raises is nobody's fault here.
    for (const QString &event : {u"OnPreviewClick"_s, u"OnMouseEnter"_s, u"OnReportPrint"_s, u"OnClick"_s})
        QVERIFY2(!r.err.contains(event), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"warning: patient 1: 报表模板 %1 在这里没有打印任何内容，写出的是空白页。\n"_s.arg(
                 QDir::toNativeSeparators(set + u"/reportformat/a4p1.fr3"_s))),
             qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"error:"_s) && !r.err.contains(u"skipped:"_s), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"1 patient: 1 written (1 with errors), 0 skipped, 0 not written"_s), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestBatchBlank)
#include "tst_batchblank.moc"
