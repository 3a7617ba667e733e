/*
 * Lays out the report templates of a shared fixture folder against data sets that exist but hold
 * no values, and compares the printed static texts with the design. collectDataSets must fill
 * EmptyRows before Preparer runs, and checkStaticTexts then returns the first mismatch as text.
 * The first test gathers such mismatches and accepts a small share of them, while a page that does
 * not render or a PDF that is not written ends it at once. The second sends damaged copies down
 * the same path and accepts a refusal to load.
 */
#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/export/reportexporter.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// Every data set the template names, each with one row whose fields are all NULL.
class EmptyRows : public DataProvider
{
public:
    // Names are kept in lower case; hasDataSet lowers its argument, so a name inserted in any
    // other form would never be found.
    QSet<QString> sets;
    bool hasDataSet(const QString &s) const override { return sets.contains(s.toLower()); }
    bool hasField(const QString &s, const QString &) const override { return hasDataSet(s); }
    QVariant value(const QString &, const QString &) const override { return {}; }
};

// Takes names from the template's own list, from bands and objects, and from references inside
// texts, since a set may be named in just one of these.
void collectDataSets(const ReportTemplate &t, EmptyRows &rows)
{
    // Captures the identifier in front of a dot and a quote: Patient."Name" gives Patient. The
    // letter classes admit names in any script.
    static const QRegularExpression reference(uR"(([\p{L}_][\p{L}\p{N}_]*)\.")"_s);
    auto add = [&](const QString &name) {
        if (!name.isEmpty())
            rows.sets.insert(name.toLower());
    };
    for (const DataSetEntry &d : t.dataSets)
        add(d.name);
    for (const auto &page : t.pages) {
        for (const auto &band : page->bands) {
            add(band->dataSetName);
            for (const auto &o : band->objects) {
                add(o->dataSetName);
                for (const auto &m : reference.globalMatch(o->text))
                    add(m.captured(1));
            }
        }
    }
}

// A text counts as static when its print must equal its design: a bracket may open an expression,
// and HTML tags would be missing from the printed lines. "Total:" qualifies, "Total: [Sum]" does
// not.
bool isStatic(const ReportObject &o)
{
    return o.kind == ObjectKind::Memo && o.visible && !o.text.trimmed().isEmpty() && !o.text.contains(u'[')
        && !o.allowHtmlTags;
}

// Wrapping may swallow a space: "Name of patient" printed as "Name of" and "patient" joins to
// "Name ofpatient". Without whitespace both sides read "Nameofpatient".
QString squeezed(const QString &s)
{
    QString out = s;
    out.remove(QRegularExpression(u"\\s"_s));
    return out;
}

bool bandPrints(const Band &band, const DataProvider &rows)
{
    switch (band.kind) {
    case BandKind::ReportTitle:
    case BandKind::ReportSummary: return band.visible;
    case BandKind::PageHeader:
    case BandKind::PageFooter: return band.visible && band.printOnFirstPage;
    case BandKind::MasterData:
    case BandKind::DetailData:
        // Without a data set the fixed row count decides, so 0 rows print nothing; with one, the
        // provider has to know it.
        return band.visible && (band.dataSetName.isEmpty() ? band.rowCount > 0 : rows.hasDataSet(band.dataSetName));
    default: return false; // headers, groups and children depend on others: not judged here
    }
}

// Why the static texts of the template are not where the design puts them; empty when they are.
QString checkStaticTexts(const ReportTemplate &t, const PreparedReport &r, const DataProvider &rows)
{
    if (r.pageCount() == 0)
        return u"no page"_s;
    const double px = PxPerMm;
    for (const auto &page : t.pages) {
        if (!page->visible)
            continue;
        const QPointF origin(page->leftMargin * px, page->topMargin * px);
        auto check = [&](const ReportObject &o, const Band *band) -> QString {
            const Found found = findItem(r, o.name);
            if (!found.item)
                return u"%1 missing"_s.arg(o.name);
            if (squeezed(found.item->lines.join(QString())) != squeezed(o.text))
                return u"%1 reads \"%2\""_s.arg(o.name, found.item->lines.join(u'|'));
            // Object positions are relative to their band, and the band's to the margins. A design
            // rectangle may have a negative width: left 100 and width -40 normalizes to left 60.
            const double x = origin.x() + (band ? band->rect.left() : 0) + o.rect.normalized().left();
            if (qAbs(found.item->rect.left() - x) > 0.01)
                return u"%1 at x %2, designed %3"_s.arg(o.name).arg(found.item->rect.left()).arg(x);
            // Only objects placed directly on the page have a fixed height; a band's top depends
            // on what printed before it, so its texts are compared with each other below.
            if (!band && qAbs(found.item->rect.top() - (origin.y() + o.rect.normalized().top())) > 0.01)
                return u"%1 at y %2"_s.arg(o.name).arg(found.item->rect.top());
            return {};
        };
        for (const auto &o : page->objects) {
            if (isStatic(*o))
                if (QString why = check(*o, nullptr); !why.isEmpty())
                    return why;
        }
        for (const auto &band : page->bands) {
            if (!bandPrints(*band, rows))
                continue;
            // Within a band the texts keep their design distances unless something above them grew.
            double bandTop = -1;
            // First pass: the smallest printed-minus-designed distance is taken as the band's top.
            // Texts designed at 20 and 45 and printed at 320 and 345 both give 300. The item can
            // be dereferenced because check has just found it.
            for (const auto &o : band->objects) {
                if (!isStatic(*o))
                    continue;
                if (QString why = check(*o, band.get()); !why.isEmpty())
                    return why;
                const double offset = findItem(r, o->name).item->rect.top() - o->rect.normalized().top();
                if (bandTop < 0 || offset < bandTop)
                    bandTop = offset;
            }
            // Second pass, possible only once the top is known: 350 instead of 345 gives 305 and
            // is reported. Stretched bands are left out because growing texts there push others
            // down.
            for (const auto &o : band->objects) {
                if (!isStatic(*o) || band->stretched)
                    continue;
                const double offset = findItem(r, o->name).item->rect.top() - o->rect.normalized().top();
                if (qAbs(offset - bandTop) > 0.01)
                    return u"%1 moved within band %2"_s.arg(o->name, band->name);
            }
        }
    }
    return {};
}

} // namespace

class TestPrepareReal : public QObject
{
    Q_OBJECT

private slots:
    void everyRealTemplate();
    void damagedRealTemplates();
};

void TestPrepareReal::everyRealTemplate()
{
    const QDir folder(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real"));
    const QStringList files = folder.entryList({u"*.fr3"_s, u"*.FR3"_s}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        FIXTURE_ABSENT("the real templates are not at hand");
    QDir(QStringLiteral(ZEDIREZOV_BINARY_DIR)).mkpath(u"report-png"_s);
    QDir(QStringLiteral(ZEDIREZOV_BINARY_DIR)).mkpath(u"report-pdf"_s);
    QStringList failures;
    for (const QString &file : files) {
        QString error;
        auto t = TemplateReader::load(folder.filePath(file), &error);
        if (!t) {
            failures << u"%1: not loaded: %2"_s.arg(file, error);
            continue;
        }
        EmptyRows rows;
        collectDataSets(*t, rows);
        const PreparedReport r = Preparer(*t, &rows).prepare();
        const QString why = checkStaticTexts(*t, r, rows);
        if (!why.isEmpty())
            failures << u"%1: %2"_s.arg(file, why);
        // Every page must render; the first is kept to be looked at.
        for (int p = 0; p < r.pageCount(); ++p) {
            const QImage image = r.renderPage(p, 96);
            // Unlike a misplaced text, this leaves the test at once and does not count towards the
            // pass rate.
            QVERIFY2(!image.isNull(), qPrintable(file));
            if (p == 0)
                image.save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/report-png/") + QFileInfo(file).completeBaseName()
                           + u".png"_s);
        }
        // And the whole report exported as a PDF, whose words pdftotext -bbox places: a change of
        // the faces shows there.
        if (r.pageCount() > 0) {
            const QString pdf = QStringLiteral(ZEDIREZOV_BINARY_DIR "/report-pdf/") + QFileInfo(file).completeBaseName()
                + u".pdf"_s;
            const ExportResult written = exportReport(r, ExportFormat::Pdf, pdf, ExportOptions());
            QVERIFY2(written.ok(), qPrintable(written.error));
        }
    }
    // A file adds at most one failure, so the sizes compare directly. Of 20 files, 2 failures give
    // 0.9 and pass, 3 give 0.85 and do not.
    const double passRate = 1.0 - double(failures.size()) / files.size();
    qInfo("%d of %d real templates prepare with their static texts in place (%.0f %%)",
          int(files.size() - failures.size()), int(files.size()), passRate * 100);
    for (const QString &f : std::as_const(failures))
        qInfo("  failed: %s", qPrintable(f));
    QVERIFY(passRate >= 0.9);
}

void TestPrepareReal::damagedRealTemplates()
{
    const QDir folder(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real"));
    const QStringList files = folder.entryList({u"*.fr3"_s, u"*.FR3"_s}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        FIXTURE_ABSENT("the real templates are not at hand");
    // The fixed seed repeats the same damage on each run. One sequence serves all files in name
    // order, so adding a file changes the damage done to those after it.
    QRandomGenerator random(20091231);
    for (const QString &file : files) {
        QFile f(folder.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        for (int round = 0; round < 3; ++round) {
            QByteArray bad = good;
            // Overwrites bytes in place, keeping the length. The literal has 12 characters, so
            // index 12 picks its terminator and writes a zero byte.
            for (int k = 0; k < 16; ++k)
                bad[random.bounded(int(bad.size()))] = "0\"<>=9&#,.-x"[random.bounded(13)];
            QString error;
            auto t = TemplateReader::read(bad, &error);
            // Refusing damaged input is a valid outcome; what does load must go through preparing
            // and rendering.
            if (!t)
                continue;
            EmptyRows rows;
            collectDataSets(*t, rows);
            const PreparedReport r = Preparer(*t, &rows).prepare();
            if (r.pageCount() > 0)
                QVERIFY(!r.renderPage(0, 24).isNull());
        }
    }
}

QTEST_MAIN(TestPrepareReal)
#include "tst_prepare_real.moc"
