/*
 * Checks rules about the source tree by searching its text. Both tests list the .cpp and .h files
 * below a folder of src/, split each file into lines and match a regular expression against each
 * line. Hits are collected as file, line number and text and reported in one failure at the end,
 * so a single run shows them together. An empty file list fails, because a moved or renamed folder
 * would otherwise pass with nothing checked.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kSource = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/src");

// Every .cpp and .h under a folder of src/, as paths relative to src/.
QStringList sourceFiles(const QString &folder)
{
    QStringList out;
    QDirIterator it(kSource + u'/' + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(kSource).relativeFilePath(it.next()));
    // The iterator promises no order; sorting keeps failure listings the same from one run to the
    // next.
    out.sort();
    return out;
}

QStringList linesOf(const QString &file)
{
    QFile in(kSource + u'/' + file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll()).split(u'\n');
}

} // namespace

class TestStructure : public QObject
{
    Q_OBJECT

private slots:
    void privateHeadersStayInTheirFolder();
    void reportEngineKnowsNoPatients_data();
    void reportEngineKnowsNoPatients();
};

void TestStructure::privateHeadersStayInTheirFolder()
{
    // Captures a quoted name ending in _p.h, so #include "sub/x_p.h" yields sub/x_p.h, while an
    // include in angle brackets does not match.
    static const QRegularExpression include(uR"re(^\s*#\s*include\s*"([^"]*_p\.h)")re"_s);
    const QStringList files = sourceFiles(u"."_s);
    QVERIFY(!files.isEmpty());
    QStringList wrong;
    for (const QString &file : files) {
        const QString folder = QFileInfo(file).path();
        const QStringList lines = linesOf(file);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = include.match(lines[i]);
            if (!m.hasMatch())
                continue;
            // By its bare name, which the compiler finds beside the including file only.
            const QString header = m.captured(1);
            // A slash is reported even if the path leads back to the same folder. A bare name must
            // exist beside the including file: src/a/b.cpp with "c_p.h" needs src/a/c_p.h.
            if (header.contains(u'/') || !QFileInfo::exists(kSource + u'/' + folder + u'/' + header))
                wrong.append(u"src/%1:%2: %3"_s.arg(file).arg(i + 1).arg(header));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(u"private headers included other than by bare name from their own folder:\n"_s + wrong.join(u'\n')));
}

void TestStructure::reportEngineKnowsNoPatients_data()
{
    QTest::addColumn<QString>("pattern");

    QTest::newRow("patients") << u"patient"_s;
    QTest::newRow("report date column") << u"baogaoriqi"_s;
    QTest::newRow("template column") << u"rep_format"_s;
    QTest::newRow("image folder column") << u"imagepath"_s;
    QTest::newRow("patient id column") << u"csid"_s;
    // The patterns are regular expressions: this one matches rpt1 to rpt6, in upper or lower case.
    QTest::newRow("report pictures") << u"rpt[1-6]"_s;
    QTest::newRow("patient picture folder") << u"病人图像"_s;
    QTest::newRow("workstation template folder") << u"reportformat"_s;
    QTest::newRow("workstation data folder") << u"ploxdata"_s;
}

void TestStructure::reportEngineKnowsNoPatients()
{
    QFETCH(QString, pattern);
    // The pattern is not anchored, so "patient" is also found inside longer identifiers and in
    // comments.
    const QRegularExpression word(pattern, QRegularExpression::CaseInsensitiveOption);
    const QStringList files = sourceFiles(u"report"_s);
    QVERIFY(!files.isEmpty());
    QStringList found;
    for (const QString &file : files) {
        const QStringList lines = linesOf(file);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (word.match(lines[i]).hasMatch())
                found.append(u"src/%1:%2: %3"_s.arg(file).arg(i + 1).arg(lines[i].trimmed()));
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestStructure)
#include "tst_structure.moc"
