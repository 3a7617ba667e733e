#pragma once

// Discs of one examination workstation for the DICOM tests, written by the
// project's Jet writer: a few patients with stills, a report picture, a clip
// and a template that prints its time of printing, the same bytes on every
// disc; and the object files a run writes into a File-set.

#include "dicomtestfiles.h"

#include "data/patientfixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QVariant>

namespace zedirezov::testing {

using namespace Qt::Literals::StringLiterals;

inline const QString kHospital = u"江宁市第一人民医院"_s;
inline const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");

using Row = QHash<QString, QVariant>;

inline Row patientRow(int id, const QString &name, const QString &sex)
{
    const QDateTime when(QDate(2024, 3, 3 + id), QTime(8, 10 + id, 17));
    Row row{{u"id"_s, id},
            {u"csid"_s, 20240000.0 + id},
            {u"name"_s, name},
            {u"sex"_s, sex},
            {u"age"_s, QString::number(30 + id)},
            {u"ageunit"_s, u"岁"_s},
            {u"shenqingdoc"_s, u"张建国医生"_s},
            {u"jianchapart"_s, u"腹部"_s},
            {u"shebeixinghao"_s, u"GE LOGIQ E9"_s},
            {u"WorkRoomName"_s, u"B超%1室"_s.arg(id % 2 + 1)},
            {u"baogaoriqi"_s, when},
            {u"baogaoshijian"_s, when.time().toString(u"HH:mm:ss"_s)},
            {u"rep_format"_s, u"a4p1.fr3"_s},
            {u"imagepath"_s, u"D:\\ploxdata\\病人图像\\%1"_s.arg(20240000 + id)}};
    row.insert(id % 2 ? u"menzhennum"_s : u"zhuyuannum"_s, u"%1%2"_s.arg(id % 2 ? u"MZ"_s : u"ZY"_s).arg(100200 + id));
    return row;
}

inline QList<Row> firstDiscRows()
{
    return {patientRow(1, u"王芳"_s, u"女"_s), patientRow(2, u"李雷"_s, u"男"_s), patientRow(3, u"张伟"_s, u"男"_s)};
}

/// What a disc holds: the hospital of its Autorun.inf and the patient table.
struct Disc
{
    QString hospital = kHospital;
    QList<Row> rows = firstDiscRows();
    QList<jetwriter::Column> columns = patientColumns();
};

// The patient's files: two stills, a report picture, and a clip for the first
// patient; the same bytes on every disc.
inline bool writePatientFolder(const QString &folder, int id)
{
    if (!QDir().mkpath(folder))
        return false;
    bool written = writeFile(folder + u"/c1.jpg"_s, jpegOf(testPicture(id * 3)))
        && writeFile(folder + u"/c2.jpg"_s, jpegOf(testPicture(id * 3 + 1)))
        && writeFile(folder + u"/rpt1.jpg"_s, jpegOf(testPicture(id * 3 + 2)));
    if (id == 1) {
        QList<QByteArray> frames;
        for (int i = 0; i < 3; ++i)
            frames.append(jpegOf(testPicture(40 + i)));
        written = written && writeFile(folder + u"/clip1.avi"_s, aviOf(frames, 250000, {160, 120}));
    }
    return written;
}

// The demo's template with the time of printing on it, as many real templates have.
inline QByteArray templateWithPrintingTime()
{
    QFile file(kTemplates + u"/a4p1.fr3"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray fr3 = file.readAll();
    const qsizetype band = fr3.indexOf("<TfrxReportTitle");
    return fr3.insert(fr3.indexOf('>', band) + 1,
                      "<TfrxMemoView Name=\"PrintedAt\" Left=\"10\" Top=\"10\" "
                      "Width=\"300\" Height=\"20\" Text=\"[Date] [Time]\"/>");
}

inline bool writeDisc(const QString &folder, const Disc &disc)
{
    const QByteArray fr3 = templateWithPrintingTime();
    if (!fr3.contains("PrintedAt") || !QDir().mkpath(folder + u"/reportformat"_s)
        || !writeFile(folder + u"/reportformat/a4p1.fr3"_s, fr3))
        return false;
    writePatientDatabase(folder + u"/dir.fy"_s, disc.rows, u"5170264"_s, disc.columns);
    for (const Row &row : disc.rows) {
        const int id = row.value(u"id"_s).toInt();
        if (!writePatientFolder(folder + u"/病人图像/%1"_s.arg(20240000 + id), id))
            return false;
    }
    const QString autorun = u"[autorun]\r\nhostname=%1\r\n"_s.arg(disc.hospital);
    return writeFile(folder + u"/Autorun.inf"_s, autorun.toUtf8());
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The object files under `folder`, the DICOMDIR left out, by their path in it.
inline QStringList objectFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() != u"DICOMDIR")
            files.append(QDir(folder).relativeFilePath(path));
    }
    files.sort();
    return files;
}

} // namespace zedirezov::testing
