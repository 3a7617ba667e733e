// makedemo OUTFOLDER [--templates DIR] [--password PW]
//
// Writes a demo backup set: dir.fy (the patient table, password-protected),
// Autorun.inf in GBK, the logo cross.bmp, the images root "病人图像" with
// stills, report pictures and clips, and the templates copied into "reportformat".

#include "demoimages.h"
#include "demopatients.h"

#include "common/failure.h"
#include "common/textcodec.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

const QString Hospital = u"江宁市第一人民医院"_s;
// Also the last folder in demo::StoredImagesRoot, so a stored imagepath and the folder written
// here end in the same two names.
const QString ImagesRoot = u"病人图像"_s;
const QString Marker = u".zedirezov-demo"_s; // marks a folder this program made

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
// short write throws without leaving a half-written file under the final name.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Failure(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), f.errorString()));
}

// Only an empty folder or one this program made is filled, so that a real backup
// set given by mistake never loses its images.
QDir prepareFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.mkpath(u"."_s))
        throw Failure(u"Cannot create the folder %1"_s.arg(QDir::toNativeSeparators(path)));
    // Hidden entries count too, so a folder holding nothing but hidden files is not taken for
    // empty.
    const bool empty = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    if (!empty && !dir.exists(Marker))
        throw Failure(u"%1 is neither empty nor a demo backup set"_s.arg(QDir::toNativeSeparators(path)));
    // Clears pictures and templates of an earlier run that the new set might not overwrite. Both
    // removals must stay below the marker check.
    QDir(dir.filePath(ImagesRoot)).removeRecursively();
    QDir(dir.filePath(u"reportformat"_s)).removeRecursively();
    return dir;
}

void writeDatabase(const QDir &dir, const QList<demo::DemoPatient> &patients, const QString &password)
{
    jetwriter::Database db;
    db.setPassword(password);
    // Code page 936 is GBK, matching the Chinese text in the rows.
    db.setCodePage(936);
    auto &table = db.addTable(u"patient"_s, demo::patientColumns());
    for (const demo::DemoPatient &p : patients)
        table.addRow(p.row);
    db.write(dir.filePath(u"dir.fy"_s));
}

void writeSettings(const QDir &dir)
{
    // The adjacent literals are joined before arg() runs, so %1 is found in the whole text. The
    // `cross` entry must name the logo file saved below.
    const QString text = u"[autorun]\r\nopen=zedirezov.exe\r\nicon=zedirezov.exe,0\r\n"
                         u"hostname=%1\r\ncross=cross.bmp\r\n"_s.arg(Hospital);
    writeFile(dir.filePath(u"Autorun.inf"_s), encodeGbk(text));
    if (!demo::hospitalLogo(Hospital).save(dir.filePath(u"cross.bmp"_s), "BMP"))
        throw Failure(u"Cannot write the logo cross.bmp"_s);
}

// `seed` is a copy that grows by one per picture, giving each its own speckle. Patient 1 starts
// from 1000: stills use 1001 to 1006, report pictures 1007 to 1012.
void writePatientFolder(const QDir &root, const demo::DemoPatient &p, int seed)
{
    const QString folder = root.filePath(p.folder);
    QDir().mkpath(folder);
    const QString name = p.row.value(2).toString();
    const QString label = u"%1  %2"_s.arg(name, p.folder);
    for (const QString &still : p.stills) {
        QByteArray jpeg = demo::jpegBytes(demo::ultrasoundFrame({640, 480}, ++seed, label, still));
        // FF DA is the JPEG start-of-scan marker, so the headers remain and the picture data is
        // lost. If the marker were not found, indexOf() would give -1 and qMax() turns that into
        // an empty file.
        if (still == p.damagedStill) // cut off before its image data, as on a scratched disc
            jpeg.truncate(qMax(0, int(jpeg.indexOf("\xff\xda"))));
        writeFile(folder + u'/' + still, jpeg);
    }
    for (int k = 1; k <= p.reportPictures; ++k) {
        const QString file = u"rpt%1.jpg"_s.arg(k);
        writeFile(folder + u'/' + file, demo::jpegBytes(demo::ultrasoundFrame({320, 240}, ++seed, label, file)));
    }
    for (const QString &other : p.otherFiles)
        writeFile(folder + u'/' + other, demo::jpegBytes(demo::ultrasoundFrame({320, 240}, ++seed, label, other)));
    for (const QString &clip : p.clips) {
        QList<QByteArray> frames;
        // Eight frames at 4 per second make a clip of two seconds. Multiplying by 31 leaves room
        // for the eight frame numbers, so clips of different patients do not share seeds. Clips of
        // one patient do, and differ by the name passed as label.
        for (int f = 0; f < 8; ++f)
            frames.append(demo::jpegBytes(demo::ultrasoundFrame({160, 120}, seed * 31 + f, name, clip), 75));
        writeFile(folder + u'/' + clip, demo::mjpegAvi(frames, {160, 120}, 4));
    }
}

// Returns how many templates were copied. A source folder that does not exist yields an empty list
// and so 0, while a file that cannot be read throws.
int copyTemplates(const QDir &dir, const QString &source)
{
    QDir target(dir.filePath(u"reportformat"_s));
    target.mkpath(u"."_s);
    QDir from(source);
    int copied = 0;
    // QDir matches name filters without regard to letter case by default, so .FR3 files are copied
    // as well.
    const QStringList names = from.entryList({u"*.fr3"_s}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        QFile in(from.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            throw Failure(u"Cannot read %1: %2"_s.arg(QDir::toNativeSeparators(in.fileName()), in.errorString()));
        writeFile(target.filePath(name), in.readAll());
        ++copied;
    }
    return copied;
}

// prepareFolder() comes first, since it refuses a foreign folder before anything is written. A
// Failure from any step passes through to main().
void makeDemo(const QString &out, const QString &templates, const QString &password)
{
    const QDir dir = prepareFolder(out);
    const QList<demo::DemoPatient> patients = demo::demoPatients();
    writeDatabase(dir, patients, password);
    writeSettings(dir);
    const QDir root(dir.filePath(ImagesRoot));
    root.mkpath(u"."_s);
    int seed = 1000;
    for (const demo::DemoPatient &p : patients) {
        if (!p.folder.isEmpty())
            writePatientFolder(root, p, seed);
        // Advances for patients without a folder too, so their absence does not change later
        // pictures. A patient draws at most 12 stills and report pictures, well within the step of
        // 100.
        seed += 100;
    }
    const int copied = copyTemplates(dir, templates);
    // Written last, so in a folder that began empty the marker appears only once everything before
    // it has succeeded.
    writeFile(dir.filePath(Marker), "demo backup set\n");
    std::printf("demo backup set in %s: %d patients, %d templates\n",
                qPrintable(QDir::toNativeSeparators(dir.absolutePath())), int(patients.size()), copied);
}

} // namespace

int main(int argc, char *argv[])
{
    // The pictures are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the environment variable
    // has to be set above it. A value the user already set is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Writes a demo backup set into OUTFOLDER."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"OUTFOLDER"_s, u"the folder to write (empty or an earlier demo)"_s);
    // The default folder is a macro set at build time; QStringLiteral is used because a `_s`
    // suffix cannot be attached to a macro name.
    parser.addOption(
        {u"templates"_s, u"copy the *.fr3 report templates of DIR"_s, u"DIR"_s, QStringLiteral(MAKEDEMO_TEMPLATES)});
    parser.addOption({u"password"_s, u"the database password"_s, u"PW"_s, u"5170264"_s});
    parser.process(app);
    // showHelp() ends the program with exit code 2, so the code below can count on exactly one
    // argument. A Failure gives exit code 1.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    try {
        makeDemo(parser.positionalArguments().first(), parser.value(u"templates"_s), parser.value(u"password"_s));
    } catch (const Failure &f) {
        std::fprintf(stderr, "makedemo: %s\n", f.what());
        return 1;
    }
    return 0;
}
