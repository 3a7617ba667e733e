/*
 * Builds a complete backup set on disk and then breaks one chosen piece of it. writeSet must run
 * first, since damage reads the database and a template from the set before it changes anything.
 * Each damage is a closure in a table keyed by its name, and most go through one helper that
 * replaces a path with bytes or with a special file. Failures are reported through QVERIFY, which
 * leaves only the function or lambda it stands in, so a caller carries on unless it asks
 * QTest::currentTestFailed().
 */
#pragma once

// A small backup set written for the tests of damaged discs, and the damages
// a disc can hold, made by name: two patients (id 1 on a4p2.fr3 with two
// report pictures and two stills, id 2 on b5p1.fr3 with one of each), the
// demo's templates, a logo and an Autorun.inf. The database is written by the
// project's Jet writer.

#include "data/patientfixture.h"
#include "support/jetpages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace zedirezov::testing::damagedset {

using namespace Qt::StringLiterals;

// The old entry is removed first, so that a link or fifo at the path is replaced rather than
// written through. A folder there is not removed, and the result is then false.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty result as an empty file.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of one plain colour, encoded in memory. The byte array is declared before the buffer
// that writes into it and so outlives it.
inline QByteArray jpeg(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The row's values follow from the id: id 2 gives csid 20240002 and the second of March at 9:00.
// The id is used as the day, so without another date put in its place it must lie between 1 and
// 31.
inline QHash<QString, QVariant> patient(int id, const QString &name, const QString &repFormat, const QString &folder)
{
    return {{u"id"_s, id},
            {u"csid"_s, 20240000.0 + id},
            {u"name"_s, name},
            {u"baogaoriqi"_s, QDateTime(QDate(2024, 3, id), QTime(9, 0))},
            {u"rep_format"_s, repFormat},
            {u"imagepath"_s, u"D:\\ploxdata\\病人图像\\"_s + folder}};
}

// The defaults give the sound database; a damage changes one of the arguments and leaves the two
// rows as they are. An old file at the path is not removed here, so the damages below do that
// first.
inline void writeDatabase(const QString &path, const QString &password = u"5170264"_s,
                          const QList<jetwriter::Column> &columns = patientColumns(),
                          const QString &table = u"patient"_s)
{
    writePatientDatabase(path,
                         {patient(1, u"王芳"_s, u"a4p2.fr3"_s, u"P1"_s), patient(2, u"李雷"_s, u"b5p1.fr3"_s, u"P2"_s)},
                         password, columns, table);
}

/// The database rewritten with `count` patients spread over several data pages
/// (long findings, a few rows a page): the set's two, then 病人3, 病人4… on b5p1.fr3.
inline void writeManyPatients(const QString &path, int count)
{
    QList<QHash<QString, QVariant>> rows;
    for (int id = 1; id <= count; ++id) {
        // Only the first patient uses a4p2.fr3 and folder P1; all the others share b5p1.fr3 and
        // P2, so no further folders are needed.
        QHash<QString, QVariant> row = id == 1
            ? patient(1, u"王芳"_s, u"a4p2.fr3"_s, u"P1"_s)
            : patient(id, id == 2 ? u"李雷"_s : u"病人%1"_s.arg(id), u"b5p1.fr3"_s, u"P2"_s);
        // Replaces the date from patient(), which is invalid for ids above 31. Adding days runs on
        // into the next months: id 31 gives the first of April.
        row.insert(u"baogaoriqi"_s, QDateTime(QDate(2024, 3, 1).addDays(id), QTime(9, 0)));
        // For a one-digit id the text has 4 characters, so 120 copies make 480; longer ids make it
        // longer.
        row.insert(u"jinchasuojian"_s, u"所见%1。"_s.arg(id).repeated(120));
        rows.append(row);
    }
    QFile::remove(path);
    writePatientDatabase(path, rows);
}

// `count` copies of `element` (with %1 for a number) inside the first band.
inline QByteArray withObjects(const QByteArray &fr3, int count, const QString &element)
{
    // The new objects go right behind the '>' that ends the band's start tag, so they become its
    // first children. The template must contain this band.
    const qsizetype band = fr3.indexOf("<TfrxReportTitle");
    const qsizetype at = fr3.indexOf('>', band) + 1;
    QByteArray objects;
    // arg() replaces each %1 in the element, so with number 7 both a name "M%1" and a text "%1"
    // get the 7.
    for (int i = 0; i < count; ++i)
        objects += element.arg(i).toUtf8();
    QByteArray out = fr3;
    return out.insert(at, objects);
}

/// Writes the sound set into `set` (created).
inline void writeSet(const QString &set)
{
    const QString templates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");
    for (const QString &folder : {u"/reportformat"_s, u"/病人图像/P1"_s, u"/病人图像/P2"_s})
        QVERIFY(QDir().mkpath(set + folder));
    // QFile::copy does not overwrite, so the set must not hold these templates yet.
    for (const QString &name : {u"a4p2.fr3"_s, u"b5p1.fr3"_s})
        QVERIFY(QFile::copy(templates + u'/' + name, set + u"/reportformat/"_s + name));
    // The rows name the templates copied above and the picture folders P1 and P2 filled below; a
    // name changed in one place must change in the others.
    writeDatabase(set + u"/dir.fy"_s);
    QVERIFY(writeBytes(set + u"/病人图像/P1/rpt1.jpg"_s, jpeg({320, 240}, Qt::red)));
    QVERIFY(writeBytes(set + u"/病人图像/P1/rpt2.jpg"_s, jpeg({320, 240}, Qt::blue)));
    QVERIFY(writeBytes(set + u"/病人图像/P1/c1.jpg"_s, jpeg({320, 240}, Qt::yellow)));
    QVERIFY(writeBytes(set + u"/病人图像/P1/c2.jpg"_s, jpeg({320, 240}, Qt::cyan)));
    QVERIFY(writeBytes(set + u"/病人图像/P2/rpt1.jpg"_s, jpeg({320, 240}, Qt::green)));
    QVERIFY(writeBytes(set + u"/病人图像/P2/c1.jpg"_s, jpeg({320, 240}, Qt::magenta)));
    QImage logo(50, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(set + u"/cross.bmp"_s, "BMP"));
    // The cross entry names the logo file just saved, relative to the set.
    QVERIFY(writeBytes(set + u"/Autorun.inf"_s, "[autorun]\r\nhostname=Hospital\r\ncross=cross.bmp\r\n"));
}

/// Makes the damage `what` in the set `set`; `out` is the export folder.
inline void damage(const QString &set, const QString &out, const QString &what)
{
    const QString db = set + u"/dir.fy"_s;
    const QString fr3 = set + u"/reportformat/a4p2.fr3"_s;
    const QString picture = set + u"/病人图像/P1/rpt2.jpg"_s;
    const QString still = set + u"/病人图像/P1/c2.jpg"_s;
    // Both files are read before any damage, because the helper below removes the file first and
    // the shortened or altered versions are made from these copies.
    const QByteArray sound = readBytes(db);
    const QByteArray templateBytes = readBytes(fr3);
    const QByteArray fifo = "<fifo>";
    // Puts `bytes` at the path, or what a marker in angle brackets stands for; "<missing>" matches
    // no branch and leaves the path removed. Opening the fifo for reading blocks until a writer
    // comes, and the link to /dev/zero never reaches an end, so careless readers hang or fill
    // memory.
    auto make = [&](const QString &path, const QByteArray &bytes) {
        // mkfifo and link fail when the path exists, so the old file must go first. This does not
        // remove a folder.
        QFile::remove(path);
        if (bytes == fifo)
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (bytes == "<zero>")
            QVERIFY(QFile::link(u"/dev/zero"_s, path));
        else if (bytes == "<folder>")
            QVERIFY(QDir().mkpath(path));
        else if (bytes == "<dangling>")
            QVERIFY(QFile::link(set + u"/nothing.fy"_s, path));
        else if (bytes != "<missing>")
            QVERIFY(writeBytes(path, bytes));
    };
    QByteArray corrupted = sound;
    // Bytes 8192 to 12287 are the third page of 4096 bytes. Every seventh is overwritten, 586 in
    // all, and the other pages stay intact.
    for (qsizetype i = 2 * 4096; i < 3 * 4096; i += 7) // the catalog's definition page
        corrupted[i] = char(0xA5);
    QList<jetwriter::Column> fewer = patientColumns();
    fewer.removeIf([](const jetwriter::Column &c) { return c.name == u"name" || c.name == u"rep_format"; });
    // Filling the table runs nothing; only the closure picked at the end is called, while the
    // locals it refers to still exist. The two shortened databases differ in where they end: of 10
    // pages, half plus 100 bytes stops 100 bytes into the sixth, while the other cut drops exactly
    // the last page.
    const QHash<QString, std::function<void()>> damages{
        {u"db missing"_s, [&] { make(db, "<missing>"); }},
        {u"db folder"_s, [&] { make(db, "<folder>"); }},
        {u"db dangling link"_s, [&] { make(db, "<dangling>"); }},
        {u"db fifo"_s, [&] { make(db, fifo); }},
        {u"db /dev/zero"_s, [&] { make(db, "<zero>"); }},
        {u"db empty"_s, [&] { make(db, QByteArray()); }},
        {u"db truncated"_s, [&] { make(db, sound.left(sound.size() / 2 + 100)); }},
        {u"db cut at a page"_s, [&] { make(db, sound.left(sound.size() - 4096)); }},
        {u"db corrupted"_s, [&] { make(db, corrupted); }},
        {u"db another format"_s,
         [&] { make(db, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n" + QByteArray(8192, ' ')); }},
        {u"db another password"_s,
         [&] {
             QFile::remove(db);
             writeDatabase(db, u"secret"_s);
         }},
        {u"db without patient"_s,
         [&] {
             // The rows and columns are those of the sound set; only the table's name differs, by
             // one letter.
             QFile::remove(db);
             writeDatabase(db, u"5170264"_s, patientColumns(), u"patients"_s);
         }},
        {u"db columns missing"_s,
         [&] {
             // The rows still carry values for the two columns taken out of the list.
             QFile::remove(db);
             writeDatabase(db, u"5170264"_s, fewer);
         }},
        {u"set missing"_s, [&] { QVERIFY(QDir(set).removeRecursively()); }},
        {u"set a file"_s,
         [&] {
             // The folder has to be removed with its contents before a plain file can take its
             // name.
             QVERIFY(QDir(set).removeRecursively());
             make(set, "x");
         }},
        {u"template malformed"_s,
         [&] { make(fr3, "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P\"><Tfrx"); }},
        {u"template truncated"_s, [&] { make(fr3, templateBytes.left(templateBytes.size() / 2)); }},
        {u"template empty"_s, [&] { make(fr3, QByteArray()); }},
        {u"template fifo"_s, [&] { make(fr3, fifo); }},
        {u"template folder"_s, [&] { make(fr3, "<folder>"); }},
        {u"template unknown objects"_s,
         [&] {
             make(fr3,
                  withObjects(templateBytes, 3,
                              u"<TfrxGadgetView Name=\"G%1\" Left=\"1\" Top=\"1\" Width=\"9\" Height=\"9\"/>"_s));
         }},
        {u"template huge sizes"_s,
         [&] {
             // The sizes are still finite doubles, but far beyond the range of an int; even the
             // height exceeds 32 bits.
             make(
                 fr3,
                 withObjects(
                     templateBytes, 1,
                     u"<TfrxMemoView Name=\"Huge%1\" Left=\"1e300\" Top=\"-1e300\" Width=\"1e308\" Height=\"99999999999\" Text=\"x\"/>"_s));
         }},
        {u"template many objects"_s,
         [&] {
             // Objects M0 to M2999, all at the same place, so it is their number and not their
             // layout that loads the reader.
             make(fr3,
                  withObjects(
                      templateBytes, 3000,
                      u"<TfrxMemoView Name=\"M%1\" Left=\"1\" Top=\"1\" Width=\"20\" Height=\"10\" Text=\"%1\"/>"_s));
         }},
        {u"picture truncated"_s,
         [&] {
             // The first 60 bytes still begin as a JPEG but end well before the image data.
             make(picture, jpeg({320, 240}, Qt::blue).left(60));
         }},
        {u"picture empty"_s, [&] { make(picture, QByteArray()); }},
        {u"picture not an image"_s, [&] { make(picture, "this is no picture"); }},
        {u"picture enormous"_s,
         [&] {
             QByteArray bytes = jpeg({64, 48}, Qt::blue);
             // In a JPEG the height and width, two bytes each, start 5 bytes after the baseline
             // frame marker FF C0. Both become 0xEA60, which is 60000, so a tiny file claims 3.6
             // billion pixels, about 14 GB at 4 bytes each.
             bytes.replace(bytes.indexOf("\xFF\xC0") + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
             make(picture, bytes);
         }},
        {u"picture fifo"_s, [&] { make(picture, fifo); }},
        {u"still truncated"_s,
         [&] {
             make(still, jpeg({320, 240}, Qt::cyan).left(60));
         }},
        {u"still empty"_s, [&] { make(still, QByteArray()); }},
        {u"still not an image"_s, [&] { make(still, "this is no picture"); }},
        {u"still enormous"_s,
         [&] {
             QByteArray bytes = jpeg({64, 48}, Qt::cyan);
             // The same change of the frame header as for the report picture, here in a still.
             bytes.replace(bytes.indexOf("\xFF\xC0") + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
             make(still, bytes);
         }},
        {u"still fifo"_s, [&] { make(still, fifo); }},
        {u"logo a folder"_s, [&] { make(set + u"/cross.bmp"_s, "<folder>"); }},
        {u"logo setting empty"_s, [&] { make(set + u"/Autorun.inf"_s, "[autorun]\r\ncross=\r\n"); }},
        {u"Autorun.inf binary"_s,
         [&] { make(set + u"/Autorun.inf"_s, QByteArray("\x00\xFF\xFE\x01[autorun]\x00\x80", 14)); }},
        {u"Autorun.inf 1 MB line"_s,
         [&] { make(set + u"/Autorun.inf"_s, "[autorun]\r\nhostname=" + QByteArray(1 << 20, 'x')); }},
        {u"Autorun.inf fifo"_s, [&] { make(set + u"/Autorun.inf"_s, fifo); }},
        {u"out under a file"_s,
         [&] {
             // With a plain file in its place, no folder can be made at or under the export path.
             QVERIFY(QDir(out).removeRecursively());
             make(out, "a file");
         }},
    };
    // An unknown name would give an empty std::function, and calling that throws; this reports the
    // name instead.
    QVERIFY2(damages.contains(what), qPrintable(what));
    damages.value(what)();
}

} // namespace zedirezov::testing::damagedset
