// zedirezov-batch dicom --out on the demo backup set: every object valid for
// dciodvfy, the patient's values as dcmdump shows them, the DICOMDIR, the
// stills' and clips' coded data as stored, and the same UIDs on every run.

#include "dicomtestfiles.h"

#include "../batch/batchrun.h"

#include "dicom/dcmtksetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <dcmtk/dcmdata/dcuid.h>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

namespace {

// Every file of a folder with a hash of its bytes and its time, to see that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // The map sorts by path, so two snapshots compare equal whatever order the iterator visits the
    // folders in.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The time is kept beside the hash so that a file rewritten with the very same bytes still
        // shows as changed.
        files.insert(path,
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex() + ' '
                         + QByteArray::number(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

// A file that cannot be opened gives empty bytes, as an empty file does, so a comparison of two
// results proves something only when one of them is known to hold data.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Archives the whole demo set once in initTestCase(); most tests then only read the files of that
// run. Those that need other options or a second run write to folders of their own under m_dir, so
// the first run's folder stays as it was listed. The run's exit status and messages are checked in
// runTellsWhatWasLeftOut(), not during the set-up.
class TestDicomFileSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void runTellsWhatWasLeftOut();
    void everyObjectPassesDciodvfy();
    void dcmdumpShowsThePatient_data();
    void dcmdumpShowsThePatient();
    void dicomdirListsEveryObject();
    void dicomdirIsUpdated();
    void stillsKeepTheirBytes();
    void clipsKeepTheirFrames();
    void secondRunGivesTheSameObjects();
    void patientsNeverShareUids();
    void patientIdFromAnotherColumn();
    void unknownPatientIdColumn();
    void wrongUsage_data();
    void wrongUsage();

private:
    QStringList objectsOf(int patient) const;

    QString m_demo;
    QTemporaryDir m_dir;
    QString m_out;
    BatchRun m_run;
    QStringList m_objects; // the files the run listed, DICOMDIR left out
    // The backup set as it was before the first run, for the comparison in cleanupTestCase().
    QMap<QString, QByteArray> m_before;
};

void TestDicomFileSet::initTestCase()
{
    zedirezov::dicom::initialise();
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    // Must come before the first run, or a change made by that run would be part of the reference.
    m_before = snapshot(m_demo);
    m_out = m_dir.filePath(u"first"_s);
    QVERIFY(QDir().mkpath(m_out));
    m_run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--out"_s, m_out});
    // The program prints one path per line. The DICOMDIR's line is dropped so that the size of
    // m_objects is the number of stored objects, which several tests count with.
    for (const QString &line : m_run.out.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.endsWith(u"DICOMDIR"_s))
            m_objects.append(line);
    }
}

void TestDicomFileSet::cleanupTestCase()
{
    // Runs after the last test, so it covers each run made over the demo set, not only the first.
    // The path is empty only if initTestCase() ended before setting it.
    if (!m_demo.isEmpty())
        QCOMPARE(snapshot(m_demo), m_before); // nothing in the backup set is written
}

// Finds a patient's objects by their Study ID, which holds the number of the patient's row. The
// files keep the order in which the run listed them, and stillsKeepTheirBytes() relies on that. No
// match gives an empty list.
QStringList TestDicomFileSet::objectsOf(int patient) const
{
    QStringList files;
    for (const QString &file : m_objects) {
        if (attributeOf(file, DCM_StudyID) == QString::number(patient))
            files.append(file);
    }
    return files;
}

void TestDicomFileSet::runTellsWhatWasLeftOut()
{
    // The damaged still of patient 9 and the three rows without a report: stored with warnings.
    QCOMPARE(m_run.status, 3);
    QVERIFY2(m_run.err.contains(u"warning: patient 9: 图像 "_s) && m_run.err.contains(u"c2.jpg 未归档"_s),
             qPrintable(m_run.err));
    QVERIFY(m_run.err.contains(u"patient 1 王芳: 6 stills, 1 clip, the report stored\n"_s));
    QVERIFY(m_run.err.contains(u"patient 8 赵敏: 1 still, 2 clips, the report stored\n"_s));
    // The counter line begins with a carriage return to overwrite itself; at 36 of 36 a line feed
    // closes it.
    QVERIFY(m_run.err.contains(u"\rarchiving 36/36\n"_s));
    // Four with warnings are patient 9 and the three rows without a report; they still count as
    // archived. The summary has to be the last thing written.
    QVERIFY2(m_run.err.endsWith(
                 u"36 patients: 36 archived (4 with warnings), 0 not completely archived; %1 objects stored\n"_s.arg(
                     m_objects.size())),
             qPrintable(m_run.err.right(200)));
    // The DICOMDIR is listed last; secondRunGivesTheSameObjects() takes it off the end of the list
    // on that ground.
    QVERIFY(m_run.out.endsWith(QDir::toNativeSeparators(m_out + u"/DICOMDIR\n"_s)));
    QCOMPARE(objectsOf(9).size(), 2 + 1); // c1.jpg, c3.jpg and the report
}

void TestDicomFileSet::everyObjectPassesDciodvfy()
{
    if (!haveTool(u"dciodvfy"_s))
        TOOL_ABSENT("dciodvfy (dicom3tools) is not installed");
    // Without a minimum, an empty or short list would let the loop below pass having checked
    // little or nothing.
    QVERIFY(m_objects.size() > 100);
    QSet<QString> iods;
    for (const QString &file : m_objects) {
        QString messages;
        QProcess process;
        process.start(u"dciodvfy"_s, {file});
        QVERIFY(process.waitForFinished(60000));
        // Both output streams are joined, so an error is found whichever one it was written to.
        messages = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        QVERIFY2(!messages.contains(u"Error"_s), qPrintable(file + u"\n"_s + messages));
        // dciodvfy names the IOD it checked against on a line of its own.
        const QRegularExpression iod(u"^([A-Za-z]+)$"_s, QRegularExpression::MultilineOption);
        // When no line matches, the captured text is empty and goes into the set as such, which
        // makes the comparison after the loop fail.
        iods.insert(iod.match(messages).captured(1));
    }
    // Exact equality: a class that is missing fails as well as one that is not expected. They
    // stand for the stills, the reports and the clips.
    QCOMPARE(iods, (QSet<QString>{u"SCImage"_s, u"EncapsulatedPDF"_s, u"USMultiFrameImage"_s}));
}

void TestDicomFileSet::dcmdumpShowsThePatient_data()
{
    QTest::addColumn<int>("patient");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("age"); // empty: left out
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("date with its time") << 1 << u"王芳"_s << u"F"_s << u"035Y"_s << u"20240304"_s << u"081817"_s;
    // The expected time is not midnight here: 09:24:42 has to come from the report time.
    QTest::newRow("midnight: the report time")
        << 6 << u"杨秀英"_s << u"F"_s << u"067Y"_s << u"20240306"_s << u"092442"_s;
    QTest::newRow("age in months") << 10 << u"周杰"_s << u"M"_s << u"008M"_s << u"20240307"_s << u"101750"_s;
    QTest::newRow("age in days") << 21 << u"郑欣怡"_s << u"F"_s << u"012D"_s << u"20240311"_s << u"124357"_s;
    // Empty date and time mean that the elements are present without a value, not that they are
    // absent; see the value lambda in the test.
    QTest::newRow("no report date") << 22 << u"梁浩然"_s << u"M"_s << u"006Y"_s << QString() << QString();
}

void TestDicomFileSet::dcmdumpShowsThePatient()
{
    QFETCH(int, patient);
    QFETCH(QString, name);
    QFETCH(QString, sex);
    QFETCH(QString, age);
    QFETCH(QString, date);
    QFETCH(QString, time);
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump (dcmtk) is not installed");
    const QStringList files = objectsOf(patient);
    QVERIFY(!files.isEmpty());
    // Writes a value as dcmdump prints it: 035Y becomes [035Y], while empty text becomes the note
    // dcmdump gives for an element of zero length.
    const auto value = [](const QString &v) { return v.isEmpty() ? u"(no value available)"_s : u'[' + v + u']'; };
    for (const QString &file : files) {
        const QString dump = toolOutput(u"dcmdump"_s, {file});
        // Looks for one line with this tag, VR and value. Tag and value are escaped because
        // parentheses and brackets mean something in a pattern. The anchor at the line start keeps
        // out elements nested in sequences, which dcmdump indents.
        const auto shows = [&](const QString &tag, const QString &vr, const QString &v) {
            const QRegularExpression line(
                u"^\\(%1\\) %2 %3 "_s.arg(QRegularExpression::escape(tag), vr, QRegularExpression::escape(v)),
                QRegularExpression::MultilineOption);
            return line.match(dump).hasMatch();
        };
        // ISO_IR 192 is UTF-8; a reader needs it declared to decode the Chinese names and the
        // hospital.
        QVERIFY2(shows(u"0008,0005"_s, u"CS"_s, u"[ISO_IR 192]"_s), qPrintable(dump));
        QVERIFY2(shows(u"0010,0010"_s, u"PN"_s, value(name)), qPrintable(dump));
        // The demo's patient IDs follow the row number: patient 6 has 20240006.
        QVERIFY(shows(u"0010,0020"_s, u"LO"_s, value(QString::number(20240000 + patient))));
        QVERIFY(shows(u"0010,0040"_s, u"CS"_s, value(sex)));
        QVERIFY(shows(u"0010,1010"_s, u"AS"_s, value(age)));
        QVERIFY(shows(u"0008,0020"_s, u"DA"_s, value(date)));
        QVERIFY(shows(u"0008,0030"_s, u"TM"_s, value(time)));
        QVERIFY(shows(u"0008,0080"_s, u"LO"_s, u"[江宁市第一人民医院]"_s));
        // The Accession Number has to be there but empty.
        QVERIFY(shows(u"0008,0050"_s, u"SH"_s, value(QString())));
        // 1899-12-30 is the zero date of the database; a row without a report date must not pass
        // it on to any element.
        QVERIFY(!dump.contains(u"18991230"_s));
    }
}

void TestDicomFileSet::dicomdirListsEveryObject()
{
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump (dcmtk) is not installed");
    const QString dump = toolOutput(u"dcmdump"_s, {m_out + u"/DICOMDIR"_s});
    // One PATIENT and one STUDY record for each of the 36 rows, and one file reference for each
    // object.
    QCOMPARE(dump.count(u"[PATIENT]"_s), 36);
    QCOMPARE(dump.count(u"[STUDY]"_s), 36);
    QCOMPARE(dump.count(u"ReferencedFileID"_s), m_objects.size());
    QVERIFY(dump.contains(u"[王芳]"_s));
    // Each listed file is there under the name the record gives.
    const QRegularExpression fileId(u"\\(0004,1500\\) CS \\[([^\\]]+)\\]"_s);
    // A file ID separates its parts with backslashes, so P0000001\S0000002\0000000A is looked up
    // as P0000001/S0000002/0000000A.
    for (auto it = fileId.globalMatch(dump); it.hasNext();) {
        const QString relative = it.next().captured(1).replace(u'\\', u'/');
        QVERIFY2(QFile::exists(m_out + u'/' + relative), qPrintable(relative));
        // DICOM allows at most eight characters in each part of a file ID: a letter and seven hex
        // digits, or eight hex digits.
        QVERIFY(QRegularExpression(u"^P[0-9A-F]{7}/S[0-9A-F]{7}/[0-9A-F]{8}$"_s).match(relative).hasMatch());
    }
}

void TestDicomFileSet::dicomdirIsUpdated()
{
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump (dcmtk) is not installed");
    // Patient 1 twice, then patient 2, into one folder: each object listed once.
    const QString out = m_dir.filePath(u"updated"_s);
    QVERIFY(QDir().mkpath(out));
    for (const QString &id : {u"1"_s, u"1"_s, u"2"_s}) {
        const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, id, u"--out"_s, out});
        // Status 0 also says that these two patients archive without warnings, and that adding to
        // a folder already in use is not one.
        QCOMPARE(run.status, 0);
    }
    const QString dump = toolOutput(u"dcmdump"_s, {out + u"/DICOMDIR"_s});
    // Three runs but two patients: the repeated run must replace or reuse patient 1's records, not
    // add a second set.
    QCOMPARE(dump.count(u"[PATIENT]"_s), 2);
    QCOMPARE(dump.count(u"ReferencedFileID"_s), objectsOf(1).size() + objectsOf(2).size());
}

void TestDicomFileSet::stillsKeepTheirBytes()
{
    // Patient 3's stills c1.jpg, c2.jpg, C3.JPG, in the strip's order.
    const QString folder = m_demo + u"/病人图像/20240003/"_s;
    QStringList stills;
    // Leaves out the report and any clip, so that the index below matches the list of names.
    for (const QString &file : objectsOf(3)) {
        if (attributeOf(file, DCM_SOPClassUID) == QLatin1StringView(UID_SecondaryCaptureImageStorage))
            stills.append(file);
    }
    QCOMPARE(stills.size(), 3);
    const QStringList names{u"c1.jpg"_s, u"c2.jpg"_s, u"C3.JPG"_s};
    for (qsizetype i = 0; i < stills.size(); ++i) {
        QByteArray source = bytesOf(folder + names.at(i));
        QVERIFY(!source.isEmpty());
        // Encapsulated data must have an even length, so a file of 1001 bytes is stored as 1002
        // with a zero at the end. The same padding is added here before comparing.
        if (source.size() % 2)
            source.append('\0');
        // Comparing with a list of one also proves that the still is a single frame.
        QCOMPARE(encapsulatedFrames(stills.at(i)), QList<QByteArray>{source});
        // Instance Numbers start at 1, so C3.JPG at index 2 has number 3.
        QCOMPARE(attributeOf(stills.at(i), DCM_InstanceNumber), QString::number(i + 1));
    }
}

void TestDicomFileSet::clipsKeepTheirFrames()
{
    // The demo clips: 8 Motion-JPEG frames at 4 a second.
    const QByteArray avi = bytesOf(m_demo + u"/病人图像/20240001/clip1.avi"_s);
    QStringList clips;
    for (const QString &file : objectsOf(1)) {
        if (attributeOf(file, DCM_SOPClassUID) == QLatin1StringView(UID_UltrasoundMultiframeImageStorage))
            clips.append(file);
    }
    QCOMPARE(clips.size(), 1);
    QCOMPARE(attributeOf(clips.first(), DCM_NumberOfFrames), u"8"_s);
    // Frame Time is in milliseconds: 1000 / 4 = 250.
    QCOMPARE(attributeOf(clips.first(), DCM_FrameTime), u"250"_s);
    const QList<QByteArray> frames = encapsulatedFrames(clips.first());
    QCOMPARE(frames.size(), 8);
    qsizetype from = 0;
    // The frame is a copy because its padding may be cut off below.
    for (QByteArray frame : frames) {
        // Each frame is found in the AVI as it is, after the one before.
        const qsizetype at = avi.indexOf(frame, from);
        // A frame of odd length got a zero byte when it was stored, which the AVI need not have at
        // that place. So the frame is searched as stored first, and only if that fails without its
        // last byte.
        if (at < 0 && frame.endsWith('\0'))
            frame.chop(1);
        const qsizetype found = at >= 0 ? at : avi.indexOf(frame, from);
        // Strictly greater, also for the first frame, since the AVI's headers come before it and
        // each later frame has a chunk header in front. A frame not found gives -1 and fails too.
        QVERIFY(found > from);
        // The size is taken after any cut, so the next search starts right behind this frame's own
        // bytes.
        from = found + frame.size();
    }
}

void TestDicomFileSet::secondRunGivesTheSameObjects()
{
    const QString second = m_dir.filePath(u"second"_s);
    QVERIFY(QDir().mkpath(second));
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--out"_s, second});
    // The same warnings must come up again, so the status is compared with the first run's rather
    // than with 0.
    QCOMPARE(run.status, m_run.status);
    QStringList files = run.out.split(u'\n', Qt::SkipEmptyParts);
    files.removeLast(); // the DICOMDIR
    QCOMPARE(files.size(), m_objects.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The two runs write to different folders, so only the paths below them can be equal.
        // Comparing by index also requires the same order of output.
        QCOMPARE(QDir(second).relativeFilePath(files.at(i)), QDir(m_out).relativeFilePath(m_objects.at(i)));
        // The UIDs are compared for the reports as well, whose bytes are left out of the
        // comparison below.
        QCOMPARE(attributeOf(files.at(i), DCM_SOPInstanceUID), attributeOf(m_objects.at(i), DCM_SOPInstanceUID));
        QCOMPARE(attributeOf(files.at(i), DCM_SeriesInstanceUID), attributeOf(m_objects.at(i), DCM_SeriesInstanceUID));
        // Pictures and clips are the same bytes; the report's PDF carries the time it was written.
        if (attributeOf(files.at(i), DCM_SOPClassUID) != QLatin1StringView(UID_EncapsulatedPDFStorage))
            QCOMPARE(bytesOf(files.at(i)), bytesOf(m_objects.at(i)));
    }
}

void TestDicomFileSet::patientsNeverShareUids()
{
    QSet<QString> instances;
    QMap<QString, QString> studyOfPatient;
    QMap<QString, QString> patientOfSeries;
    for (const QString &file : m_objects) {
        const QString instance = attributeOf(file, DCM_SOPInstanceUID);
        // Instance UIDs must differ across the whole set, not just within a patient.
        QVERIFY2(!instances.contains(instance), qPrintable(instance));
        instances.insert(instance);
        const QString patient = attributeOf(file, DCM_StudyID);
        const QString study = attributeOf(file, DCM_StudyInstanceUID);
        // The default value makes a patient's first object compare with itself; each later one has
        // to name the study stored then.
        QCOMPARE(studyOfPatient.value(patient, study), study); // one study per row
        studyOfPatient.insert(patient, study);
        const QString series = attributeOf(file, DCM_SeriesInstanceUID);
        // The opposite direction for series: a patient may have several, but none may turn up
        // under a second patient.
        QCOMPARE(patientOfSeries.value(series, patient), patient);
        patientOfSeries.insert(series, patient);
        // 2.25 is the root for UIDs made from a UUID written as a decimal number, which must not
        // begin with a zero.
        QVERIFY(QRegularExpression(u"^2\\.25\\.[1-9][0-9]*$"_s).match(instance).hasMatch());
    }
    QCOMPARE(studyOfPatient.size(), 36);
    // The map alone would not notice two patients with the same study; in the set equal UIDs fall
    // together and the count would drop below 36.
    QCOMPARE(QSet<QString>(studyOfPatient.cbegin(), studyOfPatient.cend()).size(), 36);
}

void TestDicomFileSet::patientIdFromAnotherColumn()
{
    const QString out = m_dir.filePath(u"outpatient"_s);
    QVERIFY(QDir().mkpath(out));
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--out"_s, out,
                                          u"--patient-id-column"_s, u"menzhennum"_s});
    QCOMPARE(run.status, 0);
    const QStringList files = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(files.size(), 6 + 1 + 1 + 1); // stills, clip, report, DICOMDIR
    // With the default column this would be 20240001, as in dcmdumpShowsThePatient().
    QCOMPARE(attributeOf(files.first(), DCM_PatientID), u"MZ100201"_s);
    // The same examination: the same UIDs whatever its Patient ID.
    QCOMPARE(attributeOf(files.first(), DCM_StudyInstanceUID), attributeOf(objectsOf(1).first(), DCM_StudyInstanceUID));
}

void TestDicomFileSet::unknownPatientIdColumn()
{
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--out"_s,
                                          m_dir.path(), u"--patient-id-column"_s, u"nosuch"_s});
    // Status 1 and not 2: the command line is well formed, and it is the table that has no such
    // column.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"所指的列 nosuch"_s), qPrintable(run.err));
}

void TestDicomFileSet::wrongUsage_data()
{
    // Each row holds what follows the dicom command and a part of the message expected;
    // wrongUsage() puts the backup set in front.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // A folder that exists, so that a row cannot fail on its destination instead of its usage.
    const QString out = QDir::tempPath();
    QTest::newRow("no destination") << QStringList{u"--all"_s} << u"either --out FOLDER or --send HOST:PORT"_s;
    QTest::newRow("both destinations") << QStringList{u"--all"_s, u"--out"_s, out, u"--send"_s, u"localhost:104"_s}
                                       << u"either --out FOLDER or --send HOST:PORT"_s;
    QTest::newRow("no patients") << QStringList{u"--out"_s, out} << u"dicom needs one of --id N"_s;
    QTest::newRow("--id and --all") << QStringList{u"--id"_s, u"1"_s, u"--all"_s, u"--out"_s, out}
                                    << u"dicom needs one of --id N"_s;
    QTest::newRow("port missing") << QStringList{u"--all"_s, u"--send"_s, u"localhost"_s}
                                  << u"--send needs HOST:PORT, not localhost"_s;
    // A TCP port has 16 bits, so 65535 is the highest and 70000 must be refused rather than
    // wrapped to 4464.
    QTest::newRow("port out of range") << QStringList{u"--all"_s, u"--send"_s, u"localhost:70000"_s}
                                       << u"--send needs HOST:PORT"_s;
    // The title has 17 letters, one more than DICOM allows.
    QTest::newRow("AE title too long") << QStringList{u"--all"_s, u"--send"_s, u"localhost:104"_s, u"--aet"_s,
                                                      u"ABCDEFGHIJKLMNOPQ"_s}
                                       << u"--aet needs an AE title of 1 to 16"_s;
    QTest::newRow("AE title with --out") << QStringList{u"--all"_s, u"--out"_s, out, u"--called-aet"_s, u"PACS"_s}
                                         << u"--aet and --called-aet go with --send"_s;
}

void TestDicomFileSet::wrongUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const BatchRun run = runBatchCommand(QStringList{u"--backup-set"_s, m_demo, u"dicom"_s} + args);
    // Status 2 stands for wrong usage, apart from 1 for a run that failed and 3 for one with
    // warnings.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

QTEST_MAIN(TestDicomFileSet)
#include "tst_dicomfileset.moc"
