// bench_discweb: a disc's folder of 100,000 patients (findings of realistic length, no
// pictures): its web part alone, and the whole `disc --all` from a backup database written by
// the project's Jet writer, each written in linear time (per patient at 100,000 against
// 10,000); the whole command's INDEX.HTM opened in Chromium by discweb.mjs: the first screen
// painted, a search of a two-character word and of a number painted after the last key, and
// the tab's JavaScript heap.
//
//   bench_discweb

#include "benchresult.h"

#include "../tests/data/patientfixture.h"

#include "batch/batchrunner.h"
#include "dicom/dcmtksetup.h"
#include "disc/webcontent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

const QStringList kFindings = {
    u"肝脏大小形态正常，包膜光滑，实质回声均匀，肝内管道结构清晰。"_s,
    u"胆囊大小正常，壁光滑，腔内未见异常回声。"_s,
    u"右肾内见一无回声区，大小约 12×10mm，边界清，后方回声增强，考虑囊肿。"_s,
    u"胰腺大小形态正常，实质回声均匀，主胰管未见扩张。"_s,
    u"脾脏厚约 38mm，实质回声均匀。"_s,
    u"甲状腺右叶见一低回声结节，大小约 8×6mm，边界尚清，内见点状强回声。"_s,
    u"子宫前位，大小约 52×41×38mm，肌层回声均匀，内膜厚约 8mm。"_s,
};

disc::DiscPatient patientNumber(int i, QRandomGenerator &random)
{
    disc::DiscPatient p;
    static const QStringList family = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s};
    static const QStringList given = {u"芳"_s, u"伟"_s, u"娜"_s, u"秀英"_s, u"敏"_s, u"静"_s, u"强"_s, u"磊"_s};
    p.csid = QString::number(20240000 + i);
    p.name = family.at(random.bounded(family.size())) + given.at(random.bounded(given.size()));
    p.sex = random.bounded(2) ? u"男"_s : u"女"_s;
    p.age = QString::number(1 + random.bounded(90)) + u"岁"_s;
    p.department = u"消化内科"_s;
    p.doctor = u"李明"_s;
    p.examined = QDateTime(QDate(2015, 1, 1).addDays(i / 30), QTime(8, 0).addSecs(60 * (i % 30)));
    p.numbers = {u"ZY%1"_s.arg(700000 + i), u"MZ%1"_s.arg(100000 + i)};
    p.doctors = {u"王秀英"_s, u"陈志刚"_s};
    p.part = u"腹部"_s;
    for (int k = 0; k < 4; ++k)
        p.findings += kFindings.at(random.bounded(kFindings.size()));
    p.conclusion = u"请结合临床。"_s;
    p.details = {p.name, p.csid};
    return p;
}

double writeSeconds(const QString &folder, int count)
{
    QRandomGenerator random(7);
    QList<disc::DiscPatient> patients;
    patients.reserve(count);
    for (int i = 0; i < count; ++i)
        patients.append(patientNumber(i, random));
    QElapsedTimer timer;
    timer.start();
    disc::writeWebContent(folder, {u"江宁市第一人民医院"_s, u"测试"_s, u"DVD"_s, QDateTime::currentDateTime(), count},
                          patients);
    return timer.nsecsElapsed() / 1e9;
}

// A backup set of `count` patients written by the project's Jet writer
// (findings of realistic length, no pictures, no report template), and the
// seconds of `zedirezov-batch disc --all --out` over it, the whole command.
double commandSeconds(const QString &folder, int count)
{
    QRandomGenerator random(7);
    QList<QHash<QString, QVariant>> rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const disc::DiscPatient p = patientNumber(i, random);
        rows.append({{u"id"_s, i},
                     {u"csid"_s, double(20240000 + i)},
                     {u"name"_s, p.name},
                     {u"sex"_s, p.sex},
                     {u"age"_s, p.age.chopped(1)},
                     {u"ageunit"_s, u"岁"_s},
                     {u"songjianpart"_s, p.department},
                     {u"jianchadoc"_s, p.doctor},
                     {u"zhuyuannum"_s, p.numbers.at(0)},
                     {u"menzhennum"_s, p.numbers.at(1)},
                     {u"jianchapart"_s, p.part},
                     {u"jinchasuojian"_s, p.findings},
                     {u"jianchajielun"_s, p.conclusion},
                     {u"baogaoriqi"_s, p.examined}});
    }
    const QString set = folder + u"/set"_s;
    QDir().mkpath(set);
    testing::writePatientDatabase(set + u"/dir.fy"_s, rows);
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QElapsedTimer timer;
    timer.start();
    const int status = batch::runBatch({u"--backup-set"_s, set, u"disc"_s, u"--all"_s, u"--out"_s, folder + u"/disc"_s},
                                       outStream, errStream, false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    errStream.flush();
    if (status != 0 && status != 3)
        std::fprintf(stderr, "bench_discweb: disc --all of %d patients ended with %d: %s\n", count, status,
                     qPrintable(err.right(400)));
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    dicom::initialise();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const double small = writeSeconds(dir.filePath(u"10000"_s), 10000);
    const double large = writeSeconds(dir.filePath(u"100000"_s), 100000);
    std::printf("  web part written: 10,000 patients %.2f s, 100,000 patients %.2f s\n", small, large);
    bench::printResult("discweb.per_patient_100000_vs_10000", (large / 100000) / (small / 10000), "<=", 1.5, "ratio");
    const double wholeSmall = commandSeconds(dir.filePath(u"command10000"_s), 10000);
    const double wholeLarge = commandSeconds(dir.filePath(u"command100000"_s), 100000);
    std::printf("  disc --all from a Jet file: 10,000 patients %.2f s, 100,000 patients %.2f s\n", wholeSmall,
                wholeLarge);
    bench::printResult("discweb.command_per_patient_100000_vs_10000", (wholeLarge / 100000) / (wholeSmall / 10000),
                       "<=", 1.5, "ratio");
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(u"node"_s,
               {QStringLiteral(ZEDIREZOV_SOURCE_DIR "/bench/discweb.mjs"),
                dir.filePath(u"command100000/disc/INDEX.HTM"_s), QStandardPaths::findExecutable(u"chromium"_s)});
    node.waitForFinished(600000);
    std::fputs(node.readAllStandardOutput().constData(), stdout);
    return node.exitCode();
}
