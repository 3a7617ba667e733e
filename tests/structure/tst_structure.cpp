/*
 * Runs a set of source checks over the project's real src/ tree and fails on the fault lines they
 * return. The same check functions are then run over small throwaway trees, where the expected
 * fault is known, so a check that stopped finding anything would show. A separate scan looks for
 * forbidden words in the report engine's files. The tests share only constant paths and the
 * layering table, so they need no order among themselves.
 */
#include "sourcetree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::structure;

namespace {

// The macro must expand to a string literal: the compiler joins it to the text beside it, and the
// result is an absolute or relative path fixed when the test is built.
const QString kSource = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/src");

// Takes a path relative to src/, as sourceFiles returns it. A file that can't be opened gives an
// empty list.
QStringList linesOf(const QString &file)
{
    QFile in(kSource + u'/' + file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // A carriage return before the newline stays on the line, and a final newline adds one empty
    // last element. Neither shifts the index, so element i is line i + 1 of the file.
    return QString::fromUtf8(in.readAll()).split(u'\n');
}

// The headers of Qt's widget modules on this system, as CMake found them ('|' between folders).
QSet<QString> widgetHeaders()
{
    // Empty parts are dropped, so a stray '|' at an end or two in a row don't become a folder with
    // an empty name.
    return headersOf(QString::fromUtf8(ZEDIREZOV_QT_WIDGET_HEADER_DIRS).split(u'|', Qt::SkipEmptyParts),
                     QString::fromUtf8(ZEDIREZOV_QT_OTHER_HEADER_DIRS).split(u'|', Qt::SkipEmptyParts));
}

// Writes `text` to root/path, its folders made.
bool writeFixture(const QString &root, const QString &path, const QByteArray &text)
{
    // The result is not looked at here: if the folder could not be made, opening the file below
    // fails and the function returns false.
    QDir().mkpath(QFileInfo(root + u'/' + path).path());
    QFile out(root + u'/' + path);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

QString faultList(const QStringList &faults)
{
    return faults.join(u'\n');
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself
// but fills the rows for the slot of the same name without the ending.
class TestStructure : public QObject
{
    Q_OBJECT

private slots:
    void layeringHasFloors();
    void includesFollowTheLayering();
    void widgetHeadersOnlyInWidgets();
    void privateHeadersStayNearTheirFolder();
    void faultsCaught_data();
    void faultsCaught();
    void reportEngineKnowsNoPatients_data();
    void reportEngineKnowsNoPatients();
};

// Each part names only parts before it, so that no include can go round in a circle.
void TestStructure::layeringHasFloors()
{
    // Holds the parts passed so far in table order. A floor that is missing from it stands later
    // in the table, is not there at all, or is the part itself.
    QStringList seen;
    for (const Part &part : layering()) {
        QVERIFY2(!seen.contains(part.folder), qPrintable(part.folder));
        for (const QString &below : part.floorsBelow)
            QVERIFY2(seen.contains(below), qPrintable(part.folder + u" stands on "_s + below + u", not below it"_s));
        // Added only after its floors were looked up, so a part that names itself fails too.
        seen.append(part.folder);
    }
    // The engine knows neither the database nor the viewer; the core no window.
    const QSet<QString> layout = includableFrom(layering(), u"report/layout"_s);
    // These two reach the set through the links below layout. They also show that the set was
    // filled, which the negative checks after them could not tell from an empty one.
    QVERIFY(layout.contains(u"report/render"_s) && layout.contains(u"common"_s));
    QVERIFY(!layout.contains(u"data"_s) && !layout.contains(u"report/export"_s));
    QVERIFY(!includableFrom(layering(), u"batch"_s).contains(u"app/widgets"_s));
    QVERIFY(!includableFrom(layering(), u"app/core"_s).contains(u"report/widgets"_s));
}

void TestStructure::includesFollowTheLayering()
{
    // With a wrong path there would be no files and so no faults, and the test would pass without
    // having read anything.
    QVERIFY(!sourceFiles(kSource).isEmpty());
    const QStringList faults = forbiddenIncludes(kSource, layering());
    QVERIFY2(faults.isEmpty(), qPrintable(u"includes across the layering:\n"_s + faultList(faults)));
}

void TestStructure::widgetHeadersOnlyInWidgets()
{
    // An empty header set would let every include through. QWidget belongs to QtWidgets and
    // QPrinter to QtPrintSupport, so finding both shows that both modules' folders were read.
    const QSet<QString> headers = widgetHeaders();
    QVERIFY2(headers.contains(u"QWidget"_s) && headers.contains(u"QPrinter"_s), "Qt's widget headers not found");
    QVERIFY(!headers.contains(u"qaction.h"_s)); // QtGui's, which QtWidgets forwards
    const QStringList faults = widgetHeadersOutsideWidgets(kSource, headers);
    QVERIFY2(faults.isEmpty(), qPrintable(faultList(faults)));
}

void TestStructure::privateHeadersStayNearTheirFolder()
{
    const QStringList faults = misplacedPrivateHeaders(kSource);
    QVERIFY2(faults.isEmpty(),
             qPrintable(u"private headers included from other than their folder or the one below it:\n"_s
                        + faultList(faults)));
}

// Each check run over a tree of one file (and the private headers it may name) in a temporary folder.
void TestStructure::faultsCaught_data()
{
    // The values of each row follow the order of these columns. The fault is a piece of the
    // expected line, not the whole of it.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("include");
    QTest::addColumn<QString>("fault"); // what the one fault says; empty: none

    // The include is the fixture's first line, hence ":1:". The included path counts as
    // data/query, not data, because the longest folder of the table wins.
    QTest::newRow("the engine includes the database")
        << u"layering"_s << u"report/render/page.cpp"_s << QByteArray("#include \"data/query/query.h\"")
        << u"page.cpp:1: report/render includes data/query"_s;
    QTest::newRow("the floor below includes the one above")
        << u"layering"_s << u"common/text.h"_s << QByteArray("#include \"report/layout/preparer.h\"")
        << u"common includes report/layout"_s;
    // The preprocessor allows blanks before and after the '#', so the check must see such an
    // include as well.
    QTest::newRow("render includes layout")
        << u"layering"_s << u"report/render/page.cpp"_s << QByteArray("  #  include \"report/layout/preparer.h\"")
        << u"report/render includes report/layout"_s;
    // The pdf folder is no part of its own, so the file counts as report/export, and that is the
    // name in the fault.
    QTest::newRow("a format's folder includes layout, its sibling")
        << u"layering"_s << u"report/export/pdf/pdfwriter.cpp"_s << QByteArray("#include \"report/layout/preparer.h\"")
        << u"report/export includes report/layout"_s;
    QTest::newRow("the batch tool includes the window")
        << u"layering"_s << u"batch/run.cpp"_s << QByteArray("#include \"app/widgets/mainform.h\"")
        << u"batch includes app/widgets"_s;
    // The fault concerns the file as a whole and so carries no line number; the include itself is
    // harmless.
    QTest::newRow("a folder in no part") << u"layering"_s << u"newpart/x.cpp"_s << QByteArray("#include <QString>")
                                         << u"newpart/x.cpp: in no part"_s;
    QTest::newRow("layout includes render") << u"layering"_s << u"report/layout/pass.cpp"_s
                                            << QByteArray("#include \"report/render/preparedreport.h\"") << QString();
    // Allowed because the floors are followed all the way down: batch reaches report/export
    // through app/core without naming it.
    QTest::newRow("the batch tool includes the engine through app/core")
        << u"layering"_s << u"batch/run.cpp"_s << QByteArray("#include \"report/export/reportexporter.h\"")
        << QString();
    QTest::newRow("own folder by bare name")
        << u"layering"_s << u"view/a.cpp"_s << QByteArray("#include \"a.h\"") << QString();

    QTest::newRow("QWidget in the media core") << u"widgets"_s << u"media/still.cpp"_s
                                               << QByteArray("#include <QWidget>") << u"still.cpp:1: QWidget outside"_s;
    QTest::newRow("with its module") << u"widgets"_s << u"report/render/page.cpp"_s
                                     << QByteArray("#include <QtWidgets/QLabel>") << u"QLabel outside"_s;
    QTest::newRow("lower case") << u"widgets"_s << u"app/core/x.h"_s << QByteArray("#include <qdialog.h>")
                                << u"qdialog.h outside"_s;
    QTest::newRow("printing in the export")
        << u"widgets"_s << u"report/export/x.cpp"_s << QByteArray("#include <QPrinter>") << u"QPrinter outside"_s;
    // The widgets folder may lie at any depth; here it is inside media.
    QTest::newRow("in a widgets folder") << u"widgets"_s << u"media/widgets/strip.cpp"_s
                                         << QByteArray("#include <QWidget>") << QString();
    QTest::newRow("QtGui's header forwarded by QtWidgets")
        << u"widgets"_s << u"report/render/page.cpp"_s << QByteArray("#include <qaction.h>") << QString();
    QTest::newRow("a QtGui header") << u"widgets"_s << u"report/render/page.cpp"_s << QByteArray("#include <QImage>")
                                    << QString();

    // In these rows exportjob_p.h lies in report/export and pdfobjects_p.h in report/export/pdf,
    // where faultsCaught writes them for each tree.
    QTest::newRow("own folder, bare name") << u"private"_s << u"report/export/reportexporter.cpp"_s
                                           << QByteArray("#include \"exportjob_p.h\"") << QString();
    QTest::newRow("own folder, its path") << u"private"_s << u"report/export/reportexporter.cpp"_s
                                          << QByteArray("#include \"report/export/exportjob_p.h\"") << QString();
    QTest::newRow("the folder above, its path") << u"private"_s << u"report/export/pdf/pdfwriter.cpp"_s
                                                << QByteArray("#include \"report/export/exportjob_p.h\"") << QString();
    QTest::newRow("the folder above, a bare name") << u"private"_s << u"report/export/pdf/pdfwriter.cpp"_s
                                                   << QByteArray("#include \"exportjob_p.h\"") << u"exportjob_p.h"_s;
    // From report/export/pdf/deep the folder just above is report/export/pdf, so report/export is
    // one step too far.
    QTest::newRow("two folders up") << u"private"_s << u"report/export/pdf/deep/x.cpp"_s
                                    << QByteArray("#include \"report/export/exportjob_p.h\"") << u"exportjob_p.h"_s;
    QTest::newRow("another part's") << u"private"_s << u"report/render/page.cpp"_s
                                    << QByteArray("#include \"report/export/exportjob_p.h\"") << u"exportjob_p.h"_s;
    QTest::newRow("the folder below") << u"private"_s << u"report/export/reportexporter.cpp"_s
                                      << QByteArray("#include \"report/export/pdf/pdfobjects_p.h\"")
                                      << u"pdfobjects_p.h"_s;
}

void TestStructure::faultsCaught()
{
    QFETCH(QString, check);
    QFETCH(QString, file);
    QFETCH(QByteArray, include);
    QFETCH(QString, fault);
    // A new folder for each row, deleted when the function ends, so no file of one row is seen by
    // the next.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeFixture(root.path(), file, include + "\n"));
    // Both private headers are there in each row, whatever the check. They include nothing and lie
    // in a known part, so they add no fault to the single one expected.
    QVERIFY(writeFixture(root.path(), u"report/export/exportjob_p.h"_s, "#pragma once\n"));
    QVERIFY(writeFixture(root.path(), u"report/export/pdf/pdfobjects_p.h"_s, "#pragma once\n"));
    // The layering rows use the project's real table, so a change to it can change what they
    // expect. A check name other than the two compared here runs the private header check.
    const QStringList faults = check == u"layering" ? forbiddenIncludes(root.path(), layering())
        : check == u"widgets"                       ? widgetHeadersOutsideWidgets(root.path(), widgetHeaders())
                                                    : misplacedPrivateHeaders(root.path());
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faultList(faults)));
        return;
    }
    // QCOMPARE leaves the function on a mismatch, so first() below is reached only with exactly
    // one fault.
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains(fault), qPrintable(faults.first()));
}

void TestStructure::reportEngineKnowsNoPatients_data()
{
    QTest::addColumn<QString>("pattern");

    // The patterns are regular expressions found anywhere in a line, in either case: "rpt[1-6]"
    // finds "Rpt3.jpg" but not "rpt7".
    QTest::newRow("patients") << u"patient"_s;
    QTest::newRow("report date column") << u"baogaoriqi"_s;
    QTest::newRow("template column") << u"rep_format"_s;
    QTest::newRow("image folder column") << u"imagepath"_s;
    QTest::newRow("patient id column") << u"csid"_s;
    QTest::newRow("report pictures") << u"rpt[1-6]"_s;
    QTest::newRow("patient picture folder") << u"病人图像"_s;
    QTest::newRow("workstation template folder") << u"reportformat"_s;
    QTest::newRow("workstation data folder") << u"ploxdata"_s;
}

void TestStructure::reportEngineKnowsNoPatients()
{
    QFETCH(QString, pattern);
    const QRegularExpression word(pattern, QRegularExpression::CaseInsensitiveOption);
    // Only the report folder is searched, but the paths stay relative to src/, which linesOf needs
    // to open them.
    const QStringList files = sourceFiles(kSource, u"report"_s);
    QVERIFY(!files.isEmpty());
    // Matches are gathered over all files before the test fails, so one run lists them all.
    QStringList found;
    for (const QString &file : files) {
        const QStringList lines = linesOf(file);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The line's text is filled in last, so a "%1" within the source line is not taken for
            // a placeholder.
            if (word.match(lines[i]).hasMatch())
                found.append(u"src/%1:%2: %3"_s.arg(file).arg(i + 1).arg(lines[i].trimmed()));
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// Starts a QCoreApplication without a GUI, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestStructure)
#include "tst_structure.moc"
