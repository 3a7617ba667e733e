// zedirezov-batch disc: every name of the tree ISO 9660 Level 1, README.TXT's bytes, the DICOM
// part read by dcmdump and dciodvfy (a CD's objects uncompressed), one tree per patient, the
// backup set untouched, and the web part in Chromium from file://: the list, searches, a
// patient's page, the way back, no request off the disc, a hostile name shown as text.
#include "../batch/batchrun.h"
#include "../data/patientfixture.h"
#include "../media/cliptestfiles.h"
#include "../support/filetree.h"

#include "batch/discpatients.h"
#include "dicom/dcmtksetup.h"
#include "disc/webcontent.h"

#include <QCryptographicHash>
#include <QSet>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;

#if ZEDIREZOV_REQUIRE_FIXTURES
// Both forms leave the calling function at once, so the macro belongs directly in a test slot, not
// in a helper. The argument must be a string literal, because this form joins it to its own text
// at compile time.
#define TOOL_ABSENT(reason) QFAIL("the DICOM tools, node and Chromium are required: " reason)
#else
// A skip ends only the current row or slot. Checks placed before the macro have already run by
// then, which is why the clip test looks at its pages before it asks for ffprobe.
#define TOOL_ABSENT(reason) QSKIP(reason)
#endif

namespace {

const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");
const QString kBrowse = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tests/disc/browse.mjs");
// Only looked up for existence, before a browser test starts. The path reaches neither the
// configuration nor node's arguments.
const QString kPuppeteer = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tests/report/print/node_modules/puppeteer-core");
// Put into a page unescaped, this would close a surrounding script element and then raise an alert
// from the broken image. The tests look for each of these effects: the images, the dialogs and the
// name as text.
const QString kHostile = u"</script><img src=x onerror=alert(1)>"_s;

// One row of the patient table. The id also fixes the csid, so id 2 becomes 20250002, a number the
// browser test searches for. Sex, age, department and examined part are the same for all, which
// leaves the name, csid, doctors, findings and conclusion to tell patients apart. The image path
// is empty, so a disc made from these rows may end with warnings.
QHash<QString, QVariant> patient(int id, const QString &name, const QDate &day, const QString &findings,
                                 const QString &conclusion)
{
    return {{u"id"_s, id},
            {u"csid"_s, 20250000.0 + id},
            {u"name"_s, name},
            {u"sex"_s, u"女"_s},
            {u"age"_s, u"40"_s},
            {u"ageunit"_s, u"岁"_s},
            {u"songjianpart"_s, u"消化内科"_s},
            {u"jianchadoc"_s, u"李明"_s},
            {u"jianchapart"_s, u"肝胆"_s},
            {u"jinchasuojian"_s, findings},
            {u"jianchajielun"_s, conclusion},
            {u"baogaoriqi"_s, QDateTime(day, QTime(9, 30))},
            {u"rep_format"_s, u"a4p1.fr3"_s},
            {u"imagepath"_s, QString()}};
}

// Four patients whose findings a search tells apart, one of them with a hostile name.
QString writeSearchSet(const QString &folder)
{
    QDir().mkpath(folder + u"/reportformat"_s);
    // The rows name a4p1.fr3 as their report format, so the set needs the templates beside its
    // database.
    for (const QString &name : QDir(kTemplates).entryList({u"*.fr3"_s}))
        QFile::copy(kTemplates + u'/' + name, folder + u"/reportformat/"_s + name);
    // The dates deliberately do not follow the ids: 1, 3, 2 and 4 May for ids 1 to 4. Newest first
    // is therefore 4, 2, 3, 1, an order that neither the ids nor the order of the rows would give
    // by chance.
    QList<QHash<QString, QVariant>> rows = {
        patient(1, u"张三"_s, QDate(2024, 5, 1), u"肝内见一囊肿，大小约 12mm。"_s, u"肝囊肿"_s),
        patient(2, u"李四"_s, QDate(2024, 5, 3), u"胆囊内见强回声，后方伴声影。"_s, u"胆囊结石"_s),
        patient(3, u"王五"_s, QDate(2024, 5, 2), u"肝内见多个囊肿。"_s, u"多发肝囊肿"_s),
        patient(4, kHostile, QDate(2024, 5, 4), u"脾脏大小正常。"_s, u"未见异常"_s),
    };
    // Replaces the 李明 that patient() gave, so a search for 周平 can find only 张三. The index is the
    // id less one.
    rows[0].insert(u"jianchadoc"_s, u"周平"_s);
    rows[2].insert(u"shenqingdoc"_s, u"赵医生"_s);
    // Stored in capitals and searched as mz7788, which shows that a search ignores case.
    rows[1].insert(u"menzhennum"_s, u"MZ7788"_s);
    testing::writePatientDatabase(folder + u"/dir.fy"_s, rows, u"5170264"_s, testing::patientColumns());
    return folder;
}

// Every file and folder below `folder`, relative to it, sorted.
QStringList entries(const QString &folder)
{
    QStringList names;
    // Hidden and system entries are asked for as well, so a stray dot file on a disc or in the
    // backup set is seen. Folders are listed beside files, and callers that want one kind filter
    // by name.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order. Sorting makes two snapshots of the same folder comparable
    // line by line.
    names.sort();
    return names;
}

// Each file's bytes and time of change, and each folder's, to see that nothing changed.
QStringList snapshot(const QString &folder)
{
    // One line for each entry: path, SHA-1 and time of change. A folder has an empty hash, but its
    // time moves when something is added to it or removed from it, so even a file written and
    // deleted again leaves a trace below the top folder.
    QStringList lines;
    for (const QString &entry : entries(folder)) {
        const QFileInfo info(folder + u'/' + entry);
        QByteArray hash;
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        // The three texts go in with a single arg call, which fills the places in one pass. A file
        // name that itself holds %2 is thus not taken for a place to fill.
        lines.append(
            u"%1 %2 %3"_s.arg(entry, QString::fromLatin1(hash), info.lastModified().toString(Qt::ISODateWithMs)));
    }
    return lines;
}

bool haveTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Gives what the program wrote on both streams, standard output first, so a caller finds a message
// whichever stream a tool uses. The exit code is not looked at. A program that does not start, or
// runs longer than three minutes, gives an empty text.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(180000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The DICOM objects of a disc: the files of its P*/S* folders.
QStringList objectsOf(const QString &disc)
{
    QStringList objects;
    for (const QString &entry : entries(disc)) {
        // A match is, for example, P0000001/S0000001/00000001. The DICOMDIR and the web part do
        // not fit the pattern. The disc's path is put in front so that the tools can open the
        // result directly.
        if (QRegularExpression(u"^P[0-9A-F]{7}/S[0-9A-F]{7}/[0-9A-F]{8}$"_s).match(entry).hasMatch())
            objects.append(disc + u'/' + entry);
    }
    return objects;
}

// Turns a JSON array into a list that QCOMPARE can print. A value that is no array gives an empty
// list; an entry that is no string gives an empty string, so the length is kept.
QStringList texts(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out.append(v.toString());
    return out;
}

// The names of the set's patients (ids 1 to 36) whose findings or conclusion hold `phrase`,
// read through the details command.
QSet<QString> namesWhoseFindingsSay(const QString &set, const QString &phrase)
{
    // Runs the program once for each id, which gives the browser test an expectation that does not
    // come from the web part's own search. Patients are told apart by name alone, so the set's
    // names must differ; the caller checks that they do.
    QSet<QString> names;
    for (int id = 1; id <= 36; ++id) {
        const BatchRun run = testing::runBatchCommand(
            {u"--backup-set"_s, set, u"details"_s, u"--id"_s, QString::number(id)});
        const QString name = QRegularExpression(u"【 姓  名 】:([^\n]*)"_s).match(run.out).captured(1);
        // The text is cut at the findings heading, so that the phrase in an earlier field, such as
        // the name, does not count as a finding.
        if (run.out.mid(run.out.indexOf(u"【检查所见】:"_s)).contains(phrase))
            names.insert(name);
    }
    return names;
}

// The hash is empty when the path cannot be opened, and that includes a folder. Callers that
// compare against one particular file must first make sure that its own hash is not empty.
QByteArray sha1Of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

} // namespace

// The discs are made once in initTestCase and shared; most slots only read them through m_discs.
// Qt Test runs the slots in the order they are declared, and a slot whose name ends in _data
// supplies the rows for the one without it. A test that needs to alter a backup set makes its own
// copy, because the demo set's snapshot is compared later.
class TestDisc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNameIsLevel1_data();
    void everyNameIsLevel1();
    void readmeIsUtf8WithBomAndCrLf();
    void stillsAreTheOriginalBytes();
    void everyPageIsXhtmlWithHospitalAndTitle();
    void whatTheDicomPartLeftOutIsListed();
    void clipsAreH264Mp4();
    void clipThatDoesNotTranscodeIsListed();
    void clipThatDoesNotTranscodeIsAWarning();
    void dicomPartPassesTheTools();
    void cdObjectsAreUncompressed();
    void onePatientATree();
    void wrongUsage_data();
    void wrongUsage();
    // The place in this list matters: it compares the demo set after the disc runs of initTestCase
    // and of the slots above it. Changes made by slots declared below are not covered.
    void nothingWrittenIntoTheBackupSet();
    void stoppedRunLeavesNoHalfFile_data();
    void stoppedRunLeavesNoHalfFile();
    void browserShowsTheDemo_data();
    void browserShowsTheDemo();
    void browserSearchesAndShowsNamesAsText_data();
    void browserSearchesAndShowsNamesAsText();
    void manyHitsComeInSteps();

private:
    BatchRun disc(const QString &set, const QStringList &args);
    QJsonObject browse(const QString &browser, const QString &disc, const QStringList &queries, bool shots,
                       const QString &more = {});

    // Holds the sets, the discs and the browser's configuration, and is deleted with all of them
    // when the test object goes.
    QTemporaryDir m_dir;
    QString m_demoSet;
    QString m_searchSet;
    // The demo set as it was before the first disc was written from it.
    QStringList m_demoBefore;
    QHash<QString, QString> m_discs; // by name: demo, search, cd, perpatient
};

// The caller gives only what follows the word disc. Nothing is checked here, so that both
// successful and refused runs can go through it; callers judge the status and error text
// themselves.
BatchRun TestDisc::disc(const QString &set, const QStringList &args)
{
    return testing::runBatchCommand(QStringList{u"--backup-set"_s, set, u"disc"_s} + args, false);
}

// Makes everything the other slots share. If a check fails here, Qt Test does not run them, so
// they may rely on the four discs being there.
void TestDisc::initTestCase()
{
    zedirezov::dicom::initialise();
    QVERIFY(m_dir.isValid());
    m_demoSet = m_dir.filePath(u"demo"_s);
    QVERIFY(testsupport::copyTree(QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo"), m_demoSet));
    m_searchSet = writeSearchSet(m_dir.filePath(u"search-set"_s));
    // Taken after the copy is complete and before the first run, so that any later difference
    // comes from a run.
    m_demoBefore = snapshot(m_demoSet);
    // Each disc differs in one respect the tests need: the whole demo under a title, the small set
    // for searches, one patient on a CD, and one doctor's patients in separate trees. The name
    // becomes both the folder's ending and the key in m_discs.
    const struct
    {
        QString name;
        QString set;
        QStringList args;
    } runs[] = {
        {u"demo"_s, m_demoSet, {u"--all"_s, u"--title"_s, u"转诊光盘"_s}},
        {u"search"_s, m_searchSet, {u"--all"_s, u"--title"_s, u"查找测试"_s}},
        {u"cd"_s, m_demoSet, {u"--id"_s, u"1"_s, u"--media"_s, u"cd"_s}},
        {u"perpatient"_s, m_demoSet, {u"--doctor"_s, u"李明"_s, u"--per-patient"_s}},
    };
    for (const auto &run : runs) {
        const QString out = m_dir.filePath(u"disc-"_s + run.name);
        const BatchRun done = disc(run.set, run.args + QStringList{u"--out"_s, out});
        // The search set's rows name no image folder: a warning, not a failure.
        QVERIFY2(done.status == 0 || done.status == 3, qPrintable(run.name + u": "_s + done.err));
        // Entered only once the status was accepted, so a disc found in m_discs comes from a run
        // that ended with 0 or 3.
        m_discs.insert(run.name, out);
    }
}

void TestDisc::everyNameIsLevel1_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"demo", "search", "cd", "perpatient"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDisc::everyNameIsLevel1()
{
    QFETCH(QString, name);
    // Up to seven folders and a last name, eight levels in all, each of one to eight capitals,
    // digits or underscores. Only the last may have an extension, of at most three characters.
    // WEBDATA/D0000001/V0001.MP4 fits; clip1.avi fails for its small letters. In the per-patient
    // disc, each patient's folder counts as a level too.
    static const QRegularExpression level1(u"^([A-Z0-9_]{1,8}/){0,7}[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{1,3})?$"_s);
    const QStringList all = entries(m_discs.value(name));
    // Keeps the loop below from passing on a missing or nearly empty disc.
    QVERIFY(all.size() > 5);
    for (const QString &entry : all)
        QVERIFY2(level1.match(entry).hasMatch(), qPrintable(entry));
}

void TestDisc::readmeIsUtf8WithBomAndCrLf()
{
    QFile file(m_discs.value(u"demo"_s) + u"/README.TXT"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without a carriage return. The next line shows
    // the reverse, so a lone carriage return fails as well.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    const QString text = QString::fromUtf8(bytes);
    for (const QString &expected :
         {u"转诊光盘"_s, u"病人：多位病人（36 位）"_s, u"检查：36 次"_s, u"机构：江宁市第一人民医院"_s, u"INDEX.HTM"_s,
          u"DICOMDIR"_s, u"WEBDATA/"_s, u"没有 autorun"_s, u"zedirezov-batch"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

void TestDisc::everyPageIsXhtmlWithHospitalAndTitle()
{
    const QString disc = m_discs.value(u"demo"_s);
    int pages = 0;
    for (const QString &entry : entries(disc)) {
        if (!entry.endsWith(u".HTM"_s))
            continue;
        QFile file(disc + u'/' + entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QXmlStreamReader xml(bytes);
        // On malformed markup atEnd() also becomes true, so the loop ends there and the error is
        // still set for the check that follows. Reading to the end is what proves the whole page
        // well-formed.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(entry + u": "_s + xml.errorString()));
        const QString text = QString::fromUtf8(bytes);
        QVERIFY2(text.contains(u"<div class=\"hospital\">江宁市第一人民医院</div>"_s), qPrintable(entry));
        QVERIFY2(text.contains(u"<div class=\"title\">转诊光盘</div>"_s), qPrintable(entry));
        ++pages;
    }
    // The index and one page for each of the 36 patients. The exact count also shows that the loop
    // did not pass for want of pages.
    QCOMPARE(pages, 1 + 36);
}

// Patient 9's c2.jpg is cut short: the DICOM part leaves it out, so its page lists it and
// carries no copy.
void TestDisc::whatTheDicomPartLeftOutIsListed()
{
    const QString disc = m_discs.value(u"demo"_s);
    QString page;
    // The page is found by the csid it shows, because its file name holds a running number on the
    // disc and not the patient's own.
    for (const QString &entry : QDir(disc + u"/IHE_PDI"_s).entryList({u"*.HTM"_s})) {
        QFile file(disc + u"/IHE_PDI/"_s + entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        if (text.contains(u"<span class=\"csid\">20240009</span>"_s))
            page = text;
    }
    QVERIFY(!page.isEmpty());
    // The text stops after the colon, so the wording of the reason may change without breaking the
    // test. The check on c1.jpg shows that the patient's whole picture is not listed along with
    // the damaged one.
    QVERIFY(page.contains(u"<li class=\"leftout\">c2.jpg：未包含（未归档为 DICOM："_s));
    QVERIFY(!page.contains(u"<li class=\"leftout\">c1.jpg"_s));
    const QByteArray cut = sha1Of(m_demoSet + u"/病人图像/20240009/c2.jpg"_s);
    // The loop also passes folders to sha1Of, which gives an empty hash for them. Were this hash
    // empty too, every folder would look like a copy of the damaged picture.
    QVERIFY(!cut.isEmpty());
    for (const QString &entry : entries(disc + u"/IHE_PDI"_s))
        QVERIFY2(sha1Of(disc + u"/IHE_PDI/"_s + entry) != cut, qPrintable(entry));
}

// The demo's four clips (patients 1, 3 and 8), archived as DICOM, are on the disc as H.264
// MP4 in yuv420p, as browsers play them, beside their patient's page.
void TestDisc::clipsAreH264Mp4()
{
    const QString disc = m_discs.value(u"demo"_s);
    QStringList clips;
    for (const QString &entry : entries(disc)) {
        if (entry.endsWith(u".MP4"_s))
            clips.append(entry);
    }
    QCOMPARE(clips.size(), 4);
    for (const QString &clip : clips) {
        QVERIFY2(QRegularExpression(u"^WEBDATA/D\\d{7}/V\\d{4}\\.MP4$"_s).match(clip).hasMatch(), qPrintable(clip));
        // The patient's folder and page share a name: from WEBDATA/D0000001/V0001.MP4 the second
        // part is D0000001, which leads to IHE_PDI/D0000001.HTM.
        const QString page = disc + u"/IHE_PDI/"_s + clip.section(u'/', 1, 1) + u".HTM"_s;
        QFile file(page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
        const QString text = QString::fromUtf8(file.readAll());
        // The page lies one folder below the root, hence the ../ before the clip's path. The next
        // check wants a plain link to the same file beside the player.
        QVERIFY2(text.contains(u"<video controls=\"controls\" preload=\"metadata\" src=\"../%1\"></video>"_s.arg(clip)),
                 qPrintable(clip));
        QVERIFY2(text.contains(u"<a href=\"../%1\">"_s.arg(clip)), qPrintable(clip));
    }
    if (!haveTool(u"ffprobe"_s))
        TOOL_ABSENT("ffprobe is not installed");
    for (const QString &clip : clips) {
        // The nw=1 option drops ffprobe's section lines and leaves bare key=value pairs. As
        // runTool joins both streams, the exact comparison also fails on any error message.
        const QString probed = runTool(u"ffprobe"_s,
                                       {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                        u"stream=codec_name,pix_fmt"_s, u"-of"_s, u"default=nw=1"_s,
                                        disc + u'/' + clip});
        QCOMPARE(probed, u"codec_name=h264\npix_fmt=yuv420p\n"_s);
    }
}

// A clip that does not transcode is listed on its page as not included, with the
// transcoder's reason naming the clip (not the workstation's path); the run warns of it.
void TestDisc::clipThatDoesNotTranscodeIsListed()
{
    // Calls writeWebContent directly, so a clip can be given to it that the DICOM part has not
    // seen first. The readable clip beside the bad one shows that a failure does not stop the
    // others.
    const QString sources = m_dir.filePath(u"clip-sources"_s);
    QVERIFY(QDir().mkpath(sources));
    QVERIFY(QFile::copy(m_demoSet + u"/病人图像/20240001/clip1.avi"_s, sources + u"/good.avi"_s));
    QFile bad(sources + u"/bad.avi"_s);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("GIF89a and nothing else");
    bad.close();
    disc::DiscPatient p;
    p.name = u"病人"_s;
    p.csid = u"30000001"_s;
    p.clips = {{sources + u"/good.avi"_s, 250.0}, {sources + u"/bad.avi"_s, 250.0}};
    // Left out before the web part is written, with its reason already given. It must appear on
    // the page but add no warning, so two clips are listed below as not included and only one is
    // warned of.
    p.leftOutClips = {{u"old.avi"_s, u"未归档为 DICOM：不是 Motion-JPEG"_s}};
    const QString folder = m_dir.filePath(u"bad-clip"_s);
    const QStringList warnings = disc::writeWebContent(
        folder, {u"医院"_s, QString(), u"DVD"_s, QDateTime::currentDateTime(), 1}, {p});
    QCOMPARE(warnings.size(), 1);
    // The warning names the clip by its full path, for the person at the workstation. The page,
    // which travels with the disc, may show the file name only; the check on the sources folder
    // further down holds it to that.
    QVERIFY2(warnings.first().startsWith(u"视频 %1 无法转换为 MP4："_s.arg(QDir::toNativeSeparators(bad.fileName()))),
             qPrintable(warnings.first()));
    // The bad clip leaves neither a finished nor a partly written file in the patient's folder.
    QCOMPARE(entries(folder + u"/WEBDATA/D0000001"_s), QStringList{u"V0001.MP4"_s});
    QFile page(folder + u"/IHE_PDI/D0000001.HTM"_s);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    QVERIFY(text.contains(u"src=\"../WEBDATA/D0000001/V0001.MP4\""_s));
    QVERIFY2(
        text.contains(u"<li class=\"leftout\">bad.avi：未包含（视频 bad.avi 无法转换为 MP4：不是可读的 AVI 文件"_s),
        qPrintable(text));
    QVERIFY(text.contains(u"<li class=\"leftout\">old.avi：未包含（未归档为 DICOM：不是 Motion-JPEG）</li>"_s));
    QVERIFY(!text.contains(sources));
    // Warned of, the run ends with status 3; without warnings it keeps its own.
    QString err;
    QTextStream stream(&err);
    // Warnings raise a status of 0 to 3, but a status that already tells of a failure stays: 1
    // remains 1 in the third call.
    QCOMPARE(batch::warnOfWebContent(stream, warnings, 0), 3);
    QCOMPARE(batch::warnOfWebContent(stream, {}, 0), 0);
    QCOMPARE(batch::warnOfWebContent(stream, warnings, 1), 1);
    stream.flush();
    // One line each from the first and the third call; the second was given no warnings.
    QCOMPARE(err.count(u"warning: 视频 "_s), 2);
}

// A clip one pixel wide is archived as DICOM but gives no H.264 picture: the run ends
// with status 3, warning of it, and 王芳's page lists it as not included, with why.
void TestDisc::clipThatDoesNotTranscodeIsAWarning()
{
    // A copy of its own, because the clip in it is replaced and the shared demo set has to stay as
    // its snapshot has it.
    const QString set = m_dir.filePath(u"narrow-clip-set"_s);
    QVERIFY(testsupport::copyTree(QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo"), set));
    const QString clip = set + u"/病人图像/20240001/clip1.avi"_s;
    QVERIFY(QFile::remove(clip));
    const QString written = testing::writeSpeckleClip(clip, {QSize(1, 16), 1, 4, 8});
    QVERIFY2(written.isEmpty(), qPrintable(written));
    const QString out = m_dir.filePath(u"disc-narrow-clip"_s);
    const BatchRun run = disc(set, {u"--id"_s, u"1"_s, u"--out"_s, out});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(
                 u"warning: 视频 %1 无法转换为 MP4：视频画面只有 1×16 像素\n"_s.arg(QDir::toNativeSeparators(clip))),
             qPrintable(run.err));
    // The word would show that the DICOM part had refused the clip. Without it, the status 3 is
    // down to the conversion to MP4 alone.
    QVERIFY2(!run.err.contains(u"未归档"_s), qPrintable(run.err));
    QFile page(out + u"/IHE_PDI/D0000001.HTM"_s);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    QVERIFY2(
        text.contains(
            u"<li class=\"leftout\">clip1.avi：未包含（视频 clip1.avi 无法转换为 MP4：视频画面只有 1×16 像素）</li>"_s),
        qPrintable(text));
    QVERIFY(!text.contains(u"<video"_s));
    // Looks for both a finished clip and one left under its temporary name.
    for (const QString &entry : entries(out))
        QVERIFY2(!entry.endsWith(u".MP4"_s) && !entry.endsWith(u".part"_s), qPrintable(entry));
}

void TestDisc::stillsAreTheOriginalBytes()
{
    QSet<QByteArray> stills;
    const QString images = m_demoSet + u"/病人图像"_s;
    for (const QString &entry : entries(images)) {
        // Takes files whose own name begins with c, at the top or in any folder, in either case:
        // c1.jpg but not rpt1.jpg.
        if (QRegularExpression(u"(^|/)c[^/]*\\.jpg$"_s, QRegularExpression::CaseInsensitiveOption)
                .match(entry)
                .hasMatch())
            stills.insert(sha1Of(images + u'/' + entry));
    }
    int copied = 0;
    const QString disc = m_discs.value(u"demo"_s);
    for (const QString &entry : entries(disc)) {
        if (!QRegularExpression(u"^IHE_PDI/D\\d{7}/I\\d{4}\\.JPG$"_s).match(entry).hasMatch())
            continue;
        // Stills get new names on the disc, so they are matched by content: the hash of each must
        // be among those of the originals. A picture compressed again would have another hash.
        QVERIFY2(stills.contains(sha1Of(disc + u'/' + entry)), qPrintable(entry));
        ++copied;
    }
    // The loop checks only names that match the pattern, so this guards against a pattern or a
    // disc that yields hardly any.
    QVERIFY(copied > 50);
}

void TestDisc::dicomPartPassesTheTools()
{
    if (!haveTool(u"dcmdump"_s) || !haveTool(u"dciodvfy"_s))
        TOOL_ABSENT("dcmdump or dciodvfy is not installed");
    const QString demo = m_discs.value(u"demo"_s);
    const QString dir = runTool(u"dcmdump"_s, {demo + u"/DICOMDIR"_s});
    // One directory record for each patient; a patient recorded twice or left out changes the
    // count.
    QCOMPARE(dir.count(u"(0004,1430) CS [PATIENT]"_s), 36);
    const QString checked = runTool(u"dciodvfy"_s, {demo + u"/DICOMDIR"_s});
    QVERIFY2(!checked.contains(u"Error"_s), qPrintable(checked));
    const QStringList objects = objectsOf(demo);
    QVERIFY(objects.size() > 100);
    for (const QString &object : objects) {
        const QString messages = runTool(u"dciodvfy"_s, {object});
        // Only messages with the word Error fail the test; the validator's warnings are let
        // through.
        QVERIFY2(!messages.contains(u"Error"_s), qPrintable(object + u"\n"_s + messages));
    }
}

void TestDisc::cdObjectsAreUncompressed()
{
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump is not installed");
    const QStringList objects = objectsOf(m_discs.value(u"cd"_s));
    QVERIFY(objects.size() >= 2);
    for (const QString &object : objects) {
        // Prints just the transfer syntax from the file's meta header. The tool shows a known UID
        // by name after an equals sign, which the next check looks for.
        const QString meta = runTool(u"dcmdump"_s, {u"-M"_s, u"+P"_s, u"0002,0010"_s, object});
        QVERIFY2(meta.contains(u"=LittleEndianExplicit"_s), qPrintable(object + u"\n"_s + meta));
    }
    const QString dir = runTool(u"dcmdump"_s, {m_discs.value(u"cd"_s) + u"/DICOMDIR"_s});
    // Pictures and encapsulated documents are counted together, so every object file on the CD
    // must have its record in the DICOMDIR, with none left over.
    QCOMPARE(dir.count(u"(0004,1430) CS [IMAGE]"_s) + dir.count(u"(0004,1430) CS [ENCAP DOC]"_s), objects.size());
}

void TestDisc::onePatientATree()
{
    const QDir out(m_discs.value(u"perpatient"_s));
    const QStringList trees = out.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const BatchRun listed = testing::runBatchCommand(
        {u"--backup-set"_s, m_demoSet, u"list"_s, u"--doctor"_s, u"李明"_s});
    // With a single match, a run that ignored --per-patient would look the same, so the doctor
    // must have at least two. The list command prints one line for each, which is what the number
    // of trees is compared with.
    QVERIFY(listed.out.count(u'\n') >= 2);
    QCOMPARE(trees.size(), listed.out.count(u'\n'));
    for (const QString &tree : trees) {
        for (const QString &file : {u"DICOMDIR"_s, u"INDEX.HTM"_s, u"README.TXT"_s})
            QVERIFY2(QFileInfo::exists(out.filePath(tree + u'/' + file)), qPrintable(tree + u'/' + file));
        QFile index(out.filePath(tree + u"/INDEX.HTM"_s));
        QVERIFY(index.open(QIODevice::ReadOnly));
        // Each tree's index must hold just its own patient, and the DICOM part beside it a single
        // patient folder.
        QCOMPARE(QString::fromUtf8(index.readAll()).count(u"<tr><td><a href"_s), 1);
        QCOMPARE(QDir(out.filePath(tree)).entryList({u"P*"_s}, QDir::Dirs).size(), 1);
    }
}

void TestDisc::wrongUsage_data()
{
    // OUT, FULL and SET stand for paths known only at run time; the test puts them in. A status of
    // 2 marks a faulty command line, 1 a target folder that is refused.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("--iso for a USB stick")
        << QStringList{u"--all"_s, u"--out"_s, u"OUT"_s, u"--media"_s, u"usb"_s, u"--iso"_s, u"a.iso"_s} << 2
        << u"--iso is for --media cd, dvd or bd"_s;
    QTest::newRow("unknown medium") << QStringList{u"--all"_s, u"--out"_s, u"OUT"_s, u"--media"_s, u"tape"_s} << 2
                                    << u"--media needs cd, dvd, bd or usb, not tape"_s;
    QTest::newRow("no --out") << QStringList{u"--all"_s} << 2 << u"disc needs --out FOLDER"_s;
    QTest::newRow("no patients") << QStringList{u"--out"_s, u"OUT"_s} << 2 << u"disc"_s;
    QTest::newRow("a folder not empty") << QStringList{u"--all"_s, u"--out"_s, u"FULL"_s} << 1 << u"不是空的"_s;
    QTest::newRow("into the backup set") << QStringList{u"--all"_s, u"--out"_s, u"SET/光盘"_s} << 1
                                         << u"光盘不写入备份集"_s;
}

void TestDisc::wrongUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Replaces within each argument, not only whole ones, so SET/光盘 becomes a folder inside the
    // search set.
    args.replaceInStrings(u"OUT"_s, m_dir.filePath(u"never"_s));
    args.replaceInStrings(u"SET"_s, m_searchSet);
    // The search disc made at the start serves as the folder that is not empty.
    args.replaceInStrings(u"FULL"_s, m_discs.value(u"search"_s));
    const BatchRun run = disc(m_searchSet, args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused run must stop before it creates its target, so neither folder may exist
    // afterwards.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"never"_s)));
    QVERIFY(!QFileInfo::exists(m_searchSet + u"/光盘"_s));
}

void TestDisc::nothingWrittenIntoTheBackupSet()
{
    QCOMPARE(snapshot(m_demoSet), m_demoBefore);
}

// The browsers, each where Debian puts it, and the name puppeteer-core knows it by.
static void addBrowserRows()
{
    QTest::addColumn<QString>("browser");
    QTest::newRow("chromium") << u"chromium"_s;
    QTest::newRow("firefox") << u"firefox"_s;
}

// The row keeps the name firefox, which the script is given, while the program looked for is
// firefox-esr. The path is empty when the browser is not installed, and the tests take that as its
// absence.
static QString executableOf(const QString &browser)
{
    return QStandardPaths::findExecutable(browser == u"firefox" ? u"firefox-esr"_s : browser);
}

// What browse.mjs saw; its screenshots (NAME-disc-list.png…) and the printed patient page
// (NAME-disc-patient.pdf) go into the build folder when `shots`.
void TestDisc::stoppedRunLeavesNoHalfFile_data()
{
    QTest::addColumn<int>("afterMs");
    // Several delays, so that the signal meets the run at different stages of its work.
    for (const int ms : {40, 120, 200, 280})
        QTest::newRow(qPrintable(u"SIGTERM after %1 ms"_s.arg(ms))) << ms;
}

// Whenever a signal ends the run, every file it leaves is whole: nothing under a temporary name.
void TestDisc::stoppedRunLeavesNoHalfFile()
{
    QFETCH(int, afterMs);
    // A folder for each delay, because a run refuses one that already holds files.
    const QString out = m_dir.filePath(u"stopped-%1"_s.arg(afterMs));
    // Started directly and not through disc(), as the signal needs the process id while the
    // program is still running.
    QProcess program;
    program.start(QStringLiteral(ZEDIREZOV_BATCH_PROGRAM),
                  {u"--backup-set"_s, m_demoSet, u"disc"_s, u"--all"_s, u"--out"_s, out});
    QVERIFY(program.waitForStarted());
    QTest::qWait(afterMs);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    for (const QString &entry : entries(out))
        QVERIFY2(!entry.endsWith(u".part"_s), qPrintable(entry));
}

// Writes the configuration as JSON, runs browse.mjs with its path and reads the JSON object the
// script prints. The object is empty if the configuration cannot be written or node does not
// finish within three minutes.
QJsonObject TestDisc::browse(const QString &browser, const QString &disc, const QStringList &queries, bool shots,
                             const QString &more)
{
    const QString folder = shots ? QStringLiteral(ZEDIREZOV_BINARY_DIR) : m_dir.path();
    // The browser's name goes into the prefix and the PDF's name, so the runs for Chromium and
    // Firefox do not overwrite each other's files.
    QJsonObject config{{u"browser"_s, browser},
                       {u"executable"_s, executableOf(browser)},
                       {u"index"_s, disc + u"/INDEX.HTM"_s},
                       {u"queries"_s, QJsonArray::fromStringList(queries)},
                       {u"prefix"_s, browser + u'-'},
                       {u"pdf"_s, folder + u'/' + browser + u"-disc-patient.pdf"_s}};
    if (shots)
        config.insert(u"shots"_s, folder);
    if (!more.isEmpty())
        config.insert(u"more"_s, more);
    // One file serves all calls in turn; truncating it keeps the end of a longer earlier
    // configuration from spoiling the JSON.
    QFile file(m_dir.filePath(u"browse.json"_s));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QJsonDocument(config).toJson());
    file.close();
    QProcess node;
    node.start(u"node"_s, {kBrowse, file.fileName()});
    if (!node.waitForFinished(180000))
        return {};
    const QByteArray out = node.readAllStandardOutput();
    // The script's own messages go into the test log, since the checks that fail afterwards show
    // only what is missing.
    if (node.exitCode() != 0)
        qWarning().noquote() << QString::fromUtf8(node.readAllStandardError());
    QJsonObject seen = QJsonDocument::fromJson(out).object();
    // Added here so that the caller learns where the printed page was put.
    seen.insert(u"pdf"_s, config[u"pdf"_s]);
    return seen;
}

void TestDisc::browserShowsTheDemo_data()
{
    addBrowserRows();
}

void TestDisc::browserShowsTheDemo()
{
    QFETCH(QString, browser);
    if (!haveTool(u"node"_s) || executableOf(browser).isEmpty() || !QFileInfo::exists(kPuppeteer))
        TOOL_ABSENT("node, the browser or puppeteer-core (scripts/install-deps.sh) is missing");
    // The order of the queries matters: the last one, 王芳, is the one whose patient page, printout,
    // clip and way back are checked below.
    const QJsonObject seen = browse(browser, m_discs.value(u"demo"_s), {u"结石"_s, u"王芳"_s}, true);
    QVERIFY(!seen.isEmpty());
    const QStringList names = texts(seen[u"list"_s][u"names"_s]);
    QCOMPARE(names.size(), 36);
    // Hits are compared by name from here on, which works only if no two patients share one.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 36);
    QCOMPARE(seen[u"list"_s][u"count"_s].toString(), u"共 36 位病人"_s);
    // The patients whose findings or conclusion say so, as the details sheet has them, in the list's order.
    const QSet<QString> stones = namesWhoseFindingsSay(m_demoSet, u"结石"_s);
    // If all patients or none had the word, a search that did nothing could still give the
    // expected list.
    QVERIFY(stones.size() >= 2 && stones.size() < 36);
    QStringList expected = names;
    // Filters the list as the browser showed it, so the hits are checked for their order as well
    // as their names.
    expected.removeIf([&](const QString &name) { return !stones.contains(name); });
    QCOMPARE(texts(seen[u"searches"_s][0][u"names"_s]), expected);
    QCOMPARE(texts(seen[u"searches"_s][0][u"marks"_s]), QStringList(expected.size(), u"结石"_s));
    QCOMPARE(texts(seen[u"searches"_s][1][u"names"_s]), QStringList{u"王芳"_s});
    // Sorting by name and again the other way round.
    QStringList up = texts(seen[u"sortedUp"_s]);
    const QStringList down = texts(seen[u"sortedDown"_s]);
    QCOMPARE(QSet<QString>(up.begin(), up.end()), QSet<QString>(names.begin(), names.end()));
    // Makes sure that sorting moved something. As no names are equal, the descending order must be
    // exactly the ascending one reversed.
    QVERIFY(up != names);
    std::reverse(up.begin(), up.end());
    QCOMPARE(down, up);
    // Printed, the patient's page gives the report's one A4 sheet.
    if (haveTool(u"pdfinfo"_s)) {
        const QString info = runTool(u"pdfinfo"_s, {seen[u"pdf"_s].toString()});
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(u"Page size:.*\\(A4\\)"_s)), qPrintable(info));
    }
    const QJsonObject page = seen[u"patient"_s].toObject();
    QVERIFY(page[u"details"_s].toString().contains(u"【 姓  名 】:王芳"_s));
    QVERIFY(page[u"details"_s].toString().contains(u"【检查所见】:"_s));
    QCOMPARE(page[u"reportPages"_s].toInt(), 1);
    QVERIFY(page[u"reportText"_s].toString().contains(u"超声检查报告单"_s));
    QVERIFY(page[u"pdf"_s].toString().endsWith(u".PDF"_s));
    QVERIFY(!page[u"stills"_s].toArray().isEmpty());
    for (const QString &pictures : {u"stills"_s, u"reportPictures"_s}) {
        const QJsonArray widths = page[pictures].toArray();
        QVERIFY(!widths.isEmpty());
        for (const QJsonValue &width : widths)
            QVERIFY2(width.toInt() > 0, QJsonDocument(widths).toJson().constData());
    }
    // A still enlarged is the original; the arrow goes on to the next, Escape closes it.
    const QJsonObject zoom = seen[u"zoom"_s].toObject();
    // Two stills at least are needed, because the arrow must lead from the first to the second.
    const QStringList originals = texts(zoom[u"originals"_s]);
    QVERIFY(originals.size() >= 2);
    QCOMPARE(zoom[u"first"_s].toString(), originals.at(0));
    QCOMPARE(zoom[u"next"_s].toString(), originals.at(1));
    // The script has to report an explicit null here: a missing key reads as undefined, which
    // isNull() does not accept.
    QVERIFY(zoom[u"afterEscape"_s].isNull());
    QVERIFY(originals.at(0).endsWith(u"/I0001.JPG"_s));
    // 王芳's clip plays: its length known, its time going on once started.
    const QJsonArray videos = seen[u"videos"_s].toArray();
    QCOMPARE(videos.size(), 1);
    const QJsonObject video = videos.first().toObject();
    QVERIFY2(video[u"error"_s].isUndefined(), qPrintable(video[u"error"_s].toString()));
    QVERIFY(QRegularExpression(u"^\\.\\./WEBDATA/D\\d{7}/V0001\\.MP4$"_s).match(video[u"src"_s].toString()).hasMatch());
    QCOMPARE(video[u"link"_s].toString(), video[u"src"_s].toString());
    QVERIFY(video[u"controls"_s].toBool());
    QCOMPARE(video[u"preload"_s].toString(), u"metadata"_s);
    QVERIFY2(video[u"duration"_s].toDouble() > 0, QJsonDocument(video).toJson().constData());
    QVERIFY2(video[u"after"_s].toDouble() > video[u"start"_s].toDouble(), QJsonDocument(video).toJson().constData());
    QCOMPARE(video[u"width"_s].toInt(), 160);
    QCOMPARE(texts(page[u"clips"_s]), QStringList());
    // Going back from the patient's page must restore both the search box and its hits, not the
    // full list.
    QCOMPARE(seen[u"back"_s][u"box"_s].toString(), u"王芳"_s);
    QCOMPARE(texts(seen[u"back"_s][u"names"_s]), QStringList{u"王芳"_s});
    QVERIFY2(seen[u"narrow"_s][u"page"_s].toInt() <= 360,
             qPrintable(QString::number(seen[u"narrow"_s][u"page"_s].toInt())));
    // Firefox's WebDriver BiDi cannot turn scripts off; Chromium follows every link without them.
    if (browser == u"chromium")
        QCOMPARE(seen[u"withoutScripts"_s].toArray().size(), 36);
    QCOMPARE(texts(seen[u"requests"_s]), QStringList());
    QCOMPARE(texts(seen[u"errors"_s]), QStringList());
}

void TestDisc::browserSearchesAndShowsNamesAsText_data()
{
    addBrowserRows();
}

void TestDisc::browserSearchesAndShowsNamesAsText()
{
    QFETCH(QString, browser);
    if (!haveTool(u"node"_s) || executableOf(browser).isEmpty() || !QFileInfo::exists(kPuppeteer))
        TOOL_ABSENT("node, the browser or puppeteer-core (scripts/install-deps.sh) is missing");
    // Each query aims at something different: a finding, two words in one record, a name, a csid,
    // the two doctors, a number in small letters, a finding together with a doctor, and markup.
    // The hostile name comes last because the patient page is reached from that search.
    const QJsonObject seen = browse(browser, m_discs.value(u"search"_s),
                                    {u"囊肿"_s, u"肝 多发"_s, u"李四"_s, u"20250002"_s, u"周平"_s, u"赵医生"_s,
                                     u"mz7788"_s, u"囊肿 周平"_s, u"</script>"_s},
                                    false);
    QVERIFY(!seen.isEmpty());
    // Newest first.
    QCOMPARE(texts(seen[u"list"_s][u"names"_s]), (QStringList{kHostile, u"李四"_s, u"王五"_s, u"张三"_s}));
    // An image element here would mean that the name had been read as markup and not shown as
    // text.
    QCOMPARE(seen[u"hostileImages"_s].toInt(), 0);
    const QJsonArray searches = seen[u"searches"_s].toArray();
    QCOMPARE(texts(searches[0][u"names"_s]), (QStringList{u"王五"_s, u"张三"_s}));
    QCOMPARE(texts(searches[0][u"marks"_s]), (QStringList{u"囊肿"_s, u"囊肿"_s}));
    // The query is kept in the address after the hash sign.
    QCOMPARE(searches[0][u"hash"_s].toString(), u"#q=囊肿"_s);
    QCOMPARE(texts(searches[1][u"names"_s]), QStringList{u"王五"_s});
    QCOMPARE(texts(searches[2][u"names"_s]), QStringList{u"李四"_s});
    QCOMPARE(texts(searches[3][u"names"_s]), QStringList{u"李四"_s});
    QCOMPARE(texts(searches[4][u"names"_s]), QStringList{u"张三"_s}); // the examining doctor
    QCOMPARE(texts(searches[5][u"names"_s]), QStringList{u"王五"_s}); // the requesting one
    QCOMPARE(texts(searches[6][u"names"_s]), QStringList{u"李四"_s}); // a number, in any case
    QCOMPARE(texts(searches[7][u"names"_s]), QStringList{u"张三"_s}); // both words
    QCOMPARE(texts(searches[8][u"names"_s]), QStringList{kHostile});
    QCOMPARE(seen[u"back"_s][u"box"_s].toString(), u"</script>"_s);
    // The alert in the hostile name would appear here if it had run.
    QCOMPARE(texts(seen[u"dialogs"_s]), QStringList());
    QCOMPARE(texts(seen[u"errors"_s]), QStringList());
    QCOMPARE(texts(seen[u"requests"_s]), QStringList());
    // The hostile patient's page, reached from the last search, names it as text.
    QVERIFY(seen[u"patient"_s][u"details"_s].toString().contains(kHostile));
    if (browser == u"chromium") {
        QCOMPARE(seen[u"withoutScripts"_s].toArray().size(), 4);
        QVERIFY(seen[u"withoutScripts"_s][0][u"name"_s].toString().startsWith(kHostile));
    }
}

// 450 patients whose findings all hold the word: the page takes 200 hits at a time.
void TestDisc::manyHitsComeInSteps()
{
    // Runs in Chromium alone, unlike the two browser tests above, so there are no rows for it.
    if (!haveTool(u"node"_s) || executableOf(u"chromium"_s).isEmpty() || !QFileInfo::exists(kPuppeteer))
        TOOL_ABSENT("node, chromium or puppeteer-core (scripts/install-deps.sh) is missing");
    QList<disc::DiscPatient> patients(450);
    for (qsizetype i = 0; i < patients.size(); ++i) {
        patients[i].name = u"病人%1"_s.arg(i);
        patients[i].csid = QString::number(30000000 + i);
        patients[i].findings = u"右肾囊肿。"_s;
        // A day later for each patient, so the last one made, number 449, is the newest and must
        // head the hits.
        patients[i].examined = QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 0));
    }
    const QString folder = m_dir.filePath(u"many"_s);
    disc::writeWebContent(folder, {u"医院"_s, QString(), u"DVD"_s, QDateTime::currentDateTime(), 450}, patients);
    // The last argument reaches the script under the key more; the result is then read for what
    // the page shows after asking for further hits.
    const QJsonObject seen = browse(u"chromium"_s, folder, {u"囊肿"_s}, false, u"only"_s);
    const QJsonObject first = seen[u"searches"_s][0].toObject();
    QCOMPARE(first[u"count"_s].toString(), u"找到 450 位病人（共 450 位）"_s);
    QCOMPARE(first[u"names"_s].toArray().size(), 200);
    QCOMPARE(first[u"names"_s][0].toString(), u"病人449"_s); // newest first
    // The button offers the smaller of 200 and what is left. After 200 of 450, 250 are left and it
    // offers 200; after 400, 50 are left and it offers just those.
    QCOMPARE(first[u"more"_s].toString(), u"再显示 200 位（还有 250 位）"_s);
    QCOMPARE(seen[u"afterMore"_s][u"names"_s].toArray().size(), 400);
    QCOMPARE(seen[u"afterMore"_s][u"more"_s].toString(), u"再显示 50 位（还有 50 位）"_s);
    QCOMPARE(texts(seen[u"errors"_s]), QStringList());
}

// Supplies main(), which runs the slots of TestDisc. The moc output is included after it because a
// class with Q_OBJECT is declared in a source file here and not in a header.
QTEST_MAIN(TestDisc)
#include "tst_disc.moc"
