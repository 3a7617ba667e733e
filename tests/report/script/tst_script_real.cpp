// The scripts of the real templates: each parses, and the handlers the engine
// raises run; what they reach that this program does not support is listed.

#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/script/reportscript.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;

namespace {

// Every data set the template names, with one row of empty fields.
class EmptyRows : public DataProvider
{
public:
    // Names are gathered in lower case from the declared data sets and again from the bands, so a
    // set that only a band refers to is known as well. The constructor copies what it needs and
    // keeps no reference to the template.
    explicit EmptyRows(const ReportTemplate &t)
    {
        for (const DataSetEntry &d : t.dataSets)
            m_sets.insert(d.name.toLower());
        for (const auto &page : t.pages)
            for (const auto &band : page->bands)
                m_sets.insert(band->dataSetName.toLower());
    }
    bool hasDataSet(const QString &s) const override { return m_sets.contains(s.toLower()); }
    // A field exists whenever its set does, whatever its name, so no expression fails for want of
    // a column.
    bool hasField(const QString &s, const QString &) const override { return hasDataSet(s); }
    // The invalid variant is the answer for every field, so the scripts run on nulls and not on
    // sample data.
    QVariant value(const QString &, const QString &) const override { return {}; }

private:
    QSet<QString> m_sets;
};

bool carriesCode(const QString &script)
{
    // All white space goes before the comparison, so a body of "Begin", blank lines and "end."
    // becomes "Beginend." and counts as no code, whatever its line ends or case.
    QString compact = script;
    compact.remove(QRegularExpression(u"\\s"_s));
    return !compact.isEmpty() && compact.compare(u"beginend."_s, Qt::CaseInsensitive) != 0;
}

// The pointer leads into the report's own item list, so the report must outlive it. Pages and
// items are searched in order and the first of several equal names wins; null means that nothing
// of that name was printed.
const PreparedItem *firstItem(const PreparedReport &r, const QString &name)
{
    for (const PreparedPage &page : r.pages)
        for (const PreparedItem &item : page.items)
            if (item.name == name)
                return &item;
    return nullptr;
}

QDir realFolder()
{
    return QDir(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real"));
}

} // namespace

class TestScriptReal : public QObject
{
    Q_OBJECT

private slots:
    void everyScriptParsesAndRuns();
    void abnormalResultsTurnRed();
    void pageHeaderOncePerDepartment();
};

void TestScriptReal::everyScriptParsesAndRuns()
{
    const QDir folder = realFolder();
    const QStringList files = folder.entryList({u"*.fr3"_s, u"*.FR3"_s}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        FIXTURE_ABSENT("the real templates are not at hand");
    int withCode = 0, handlers = 0, clean = 0;
    for (const QString &file : files) {
        QString error;
        auto t = TemplateReader::load(folder.filePath(file), &error);
        QVERIFY2(t, qPrintable(error));
        if (!carriesCode(t->scriptText))
            continue;
        ++withCode;
        // A separate script object is built for the parse check alone, so a syntax error is
        // reported with its file before any handler runs.
        const QString parseError = ReportScript(*t).parseError();
        QVERIFY2(parseError.isEmpty(), qPrintable(file + u": "_s + parseError));
        // The preparer is given only a pointer to the rows, so they are declared before it and
        // destroyed after it.
        EmptyRows rows(*t);
        Preparer preparer(*t, &rows);
        const PreparedReport r = preparer.prepare();
        // Only a template without pages may prepare to nothing; for the others an empty result
        // means that a handler or a band broke the layout.
        QVERIFY2(r.pageCount() > 0 || t->pages.empty(), qPrintable(file));
        // The script is asked after prepare(), since the lists read from it describe that run. It
        // may be null, hence the guards below.
        const ReportScript *script = preparer.script();
        const QStringList run = script ? script->handlersRun() : QStringList();
        const QStringList unclean = script ? script->handlersMeetingUnsupported() : QStringList();
        qInfo("%s", qPrintable(file));
        qInfo("  handlers run: %s", qPrintable(run.isEmpty() ? u"none"_s : run.join(u", "_s)));
        qInfo("  unsupported: %s",
              qPrintable(script && !script->unsupported().isEmpty() ? script->unsupported().join(u", "_s) : u"none"_s));
        // Only messages containing 脚本 ("script") are listed, and they are logged without failing
        // the test.
        for (const QString &e : r.errors.filter(u"脚本"_s))
            qInfo("  message: %s", qPrintable(e));
        handlers += int(run.size());
        // The handlers that met something unsupported are taken from those that ran: with 5 run
        // and 2 of them unclean, 3 are added.
        clean += int(run.size() - unclean.size());
    }
    qInfo("%d templates carry code; %d handlers ran, %d of them without an unsupported construct", withCode, handlers,
          clean);
    // The count is tied to the files in the folder, so adding or removing a template with code
    // means changing it. It also catches a reader that loses the script text, which would
    // otherwise just skip the file.
    QCOMPARE(withCode, 17);
}

void TestScriptReal::abnormalResultsTurnRed()
{
    // Each result that is not "정상" (normal) prints red; with no result at all, every one.
    auto t = TemplateReader::load(realFolder().filePath(u"kr-bme__report_result.fr3"_s), nullptr);
    if (!t)
        FIXTURE_ABSENT("the real templates are not at hand");
    // Field 1 holds the normal result and fields 2 to 5 hold "이상" (abnormal), so one page shows
    // both outcomes of the handler.
    MapDataProvider data;
    data.setValue(u"frxDBDataset1"_s, u"results1"_s, u"정상"_s);
    for (int k = 2; k <= 5; ++k)
        data.setValue(u"frxDBDataset1"_s, u"results%1"_s.arg(k), u"이상"_s);
    const PreparedReport r = Preparer(*t, &data).prepare();
    const PreparedItem *normal = firstItem(r, u"frxDBDataset1results1"_s);
    QVERIFY(normal);
    QVERIFY(normal->color != QColor(Qt::red)); // the template's own colour
    // Kept to be looked at.
    QDir(QStringLiteral(ZEDIREZOV_BINARY_DIR)).mkpath(u"report-png"_s);
    r.renderPage(0, 96).save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/report-png/script-results.png"));
    for (int k = 2; k <= 5; ++k) {
        const PreparedItem *abnormal = firstItem(r, u"frxDBDataset1results%1"_s.arg(k));
        QVERIFY(abnormal);
        QCOMPARE(abnormal->color, QColor(Qt::red));
    }
}

void TestScriptReal::pageHeaderOncePerDepartment()
{
    // The header hides itself when the department differs from the one before (0 at the start).
    for (const auto &[department, shown] : {std::pair{0, true}, std::pair{5, false}}) {
        // Each case loads its own template and preparer, because the script remembers the
        // department between calls and the second case must start from 0 again.
        auto t = TemplateReader::load(realFolder().filePath(u"ru-hosp__F4_2_MOD.fr3"_s), nullptr);
        if (!t)
            FIXTURE_ABSENT("the real templates are not at hand");
        MapDataProvider data;
        data.setValue(u"dsData"_s, u"KOD_NUM"_s, department);
        Preparer preparer(*t, &data);
        const PreparedReport r = preparer.prepare();
        // Memo15 stands for the whole header: it is on the page for department 0, equal to the
        // starting value, and missing for 5, which differs.
        QCOMPARE(firstItem(r, u"Memo15"_s) != nullptr, shown);
        // The handler must have run in both cases, so a missing header is the script's doing and a
        // visible one is not due to a handler that was never raised.
        QCOMPARE(preparer.script()->handlersRun(), QStringList{u"PageHeader1OnBeforePrint"_s});
    }
}

QTEST_MAIN(TestScriptReal)
#include "tst_script_real.moc"
