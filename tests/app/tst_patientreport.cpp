// The template a row's rep_format names: found in the backup set's template
// folder without regard to case, and never outside that folder; one there
// that is no file is told.
#include "app/core/patientreport.h"
#include "app/core/reportfilling.h"

#include "common/backupset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");

} // namespace

// Tests how a rep_format value leads to a template file, on a folder tree built once in
// initTestCase and then only read. templatePath checks which path, if any, is found;
// unreadableTemplate checks the message for an entry that exists but is no regular file. Both
// build a BackupSet on a folder below m_dir, so the copies, links and fifos must be in place
// before the first row runs.
class TestPatientReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templatePath_data();
    void templatePath();
    void unreadableTemplate_data();
    void unreadableTemplate();

private:
    // The target's parent folders are created as needed; both paths after the template's name are
    // relative to m_dir.
    void copyTemplate(const QString &name, const QString &to);
    void link(const QString &target, const QString &at);
    QTemporaryDir m_dir;
};

void TestPatientReport::copyTemplate(const QString &name, const QString &to)
{
    QVERIFY(QDir().mkpath(QFileInfo(m_dir.filePath(to)).path()));
    QVERIFY(QFile::copy(kTemplates + u'/' + name, m_dir.filePath(to)));
}

void TestPatientReport::link(const QString &target, const QString &at)
{
    // The link holds the full path below m_dir and not a relative one, so its target does not
    // depend on the folder the link lies in.
    QVERIFY(QFile::link(m_dir.filePath(target), m_dir.filePath(at)));
}

// Two backup sets: "set" with its folder as the workstation writes it, "upper"
// as a disc mounted with upper-case names shows it. x.fr3 lies beside them.
void TestPatientReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    copyTemplate(u"a4p1.fr3"_s, u"set/reportformat/a4p1.fr3"_s);
    copyTemplate(u"a4p2.fr3"_s, u"set/reportformat/A4P2.FR3"_s);
    // Lies in the set but above reportformat, so ..\b5p1.fr3 names a file that exists and is still
    // refused.
    copyTemplate(u"b5p1.fr3"_s, u"set/b5p1.fr3"_s);
    copyTemplate(u"a4p3.fr3"_s, u"x.fr3"_s);
    copyTemplate(u"a4p4.fr3"_s, u"upper/REPORTFORMAT/A4P4.FR3"_s);
    QVERIFY(QDir().mkpath(m_dir.filePath(u"set/reportformat/old"_s)));
    link(u"x.fr3"_s, u"set/reportformat/linked.fr3"_s);
    // This link leads to the root of m_dir, where x.fr3 lies, so up\x.fr3 would reach a real file
    // by way of a folder link.
    link(u"."_s, u"set/reportformat/up"_s);
    link(u"set/reportformat/a4p1.fr3"_s, u"set/reportformat/alias.fr3"_s);
    // Opening a fifo for reading blocks until a writer comes, so a template lookup must notice its
    // type before opening it.
    QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath(u"set/reportformat/pipe.fr3"_s)).constData(), 0600) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath(u"outside.fifo"_s)).constData(), 0600) == 0);
    link(u"outside.fifo"_s, u"set/reportformat/outpipe.fr3"_s);
}

void TestPatientReport::templatePath_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("repFormat");
    QTest::addColumn<QString>("found"); // below the set's folder; empty: no template
    QTest::newRow("plain name") << u"set"_s << u"a4p1.fr3"_s << u"reportformat/a4p1.fr3"_s;
    QTest::newRow("workstation prefix") << u"set"_s << u"D:\\ploxdata\\reportformat\\a4p1.fr3"_s
                                        << u"reportformat/a4p1.fr3"_s;
    // The path found carries the name as the disc spells it, A4P2.FR3, and not the row's
    // lower-case spelling.
    QTest::newRow("upper case on disc") << u"set"_s << u"a4p2.fr3"_s << u"reportformat/A4P2.FR3"_s;
    QTest::newRow("prefix, upper case on disc")
        << u"set"_s << u"D:\\ploxdata\\reportformat\\a4p2.fr3"_s << u"reportformat/A4P2.FR3"_s;
    QTest::newRow("folder in upper case on disc") << u"upper"_s << u"a4p4.fr3"_s << u"REPORTFORMAT/A4P4.FR3"_s;
    // A link whose target stays in the folder is accepted, and the result is the link's own path,
    // not that of a4p1.fr3.
    QTest::newRow("link inside the folder") << u"set"_s << u"alias.fr3"_s << u"reportformat/alias.fr3"_s;
    QTest::newRow("..\\..\\x.fr3") << u"set"_s << u"..\\..\\x.fr3"_s << QString();
    QTest::newRow("the set's folder above") << u"set"_s << u"..\\b5p1.fr3"_s << QString();
    QTest::newRow("link out of the folder") << u"set"_s << u"linked.fr3"_s << QString();
    QTest::newRow("through a folder link out") << u"set"_s << u"up\\x.fr3"_s << QString();
    QTest::newRow("empty name") << u"set"_s << QString() << QString();
    QTest::newRow("only the prefix") << u"set"_s << u"D:\\ploxdata\\reportformat\\"_s << QString();
    QTest::newRow("no such file") << u"set"_s << u"a4p6.fr3"_s << QString();
    QTest::newRow("a folder") << u"set"_s << u"old"_s << QString();
}

void TestPatientReport::templatePath()
{
    QFETCH(QString, set);
    QFETCH(QString, repFormat);
    QFETCH(QString, found);
    const BackupSet backupSet(m_dir.filePath(set));
    // Without the check for empty, a row that expects no template would be compared with the path
    // of the set's folder.
    const QString expected = found.isEmpty() ? QString() : QDir::toNativeSeparators(m_dir.filePath(set + u'/' + found));
    QCOMPARE(app::templatePathFor(backupSet, repFormat), expected);
}

void TestPatientReport::unreadableTemplate_data()
{
    QTest::addColumn<QString>("repFormat");
    QTest::addColumn<QString>("told"); // {file} stands for the template's path; empty: nothing told
    QTest::newRow("a fifo") << u"pipe.fr3"_s << u"报表模板 {file} 是管道，不是普通文件。"_s;
    QTest::newRow("a fifo, prefix, other case")
        << u"D:\\ploxdata\\reportformat\\PIPE.FR3"_s << u"报表模板 {file} 是管道，不是普通文件。"_s;
    QTest::newRow("a folder") << u"old"_s << u"报表模板 {file} 是文件夹，不是文件。"_s;
    QTest::newRow("a file") << u"a4p1.fr3"_s << QString();
    QTest::newRow("missing: silent") << u"a4p6.fr3"_s << QString();
    // The link's target is a fifo, but outside the folder; nothing is said about what lies there.
    QTest::newRow("a link out of the folder to a fifo") << u"outpipe.fr3"_s << QString();
    QTest::newRow("out of the folder") << u"..\\..\\outside.fifo"_s << QString();
    QTest::newRow("empty name") << QString() << QString();
}

void TestPatientReport::unreadableTemplate()
{
    QFETCH(QString, repFormat);
    QFETCH(QString, told);
    const BackupSet backupSet(m_dir.filePath(u"set"_s));
    // The message names the file as it is on disc. The entries told about here are lower case
    // there, so PIPE.FR3 after the prefix has to appear as reportformat/pipe.fr3.
    const QString file = QDir::toNativeSeparators(m_dir.filePath(u"set/reportformat/"_s)
                                                  + app::fillingTemplateName(repFormat).toLower());
    QCOMPARE(app::unreadableTemplateText(backupSet, repFormat), QString(told).replace(u"{file}"_s, file));
    // The two functions must agree: a file that is told as unusable is not returned as a template
    // as well.
    QVERIFY(app::templatePathFor(backupSet, repFormat).isEmpty() || told.isEmpty());
}

QTEST_GUILESS_MAIN(TestPatientReport)
#include "tst_patientreport.moc"
