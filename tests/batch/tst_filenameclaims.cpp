// The file names of one export run: each report under its suggested name, or
// numbered when that is taken.
#include "batch/filenameclaims.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using batch::ExportFormat;

// An aggregate, so that a row can write {name} for a report of one page or {name, pages}; the
// order of the members matters for that.
struct Claim
{
    QString baseName;
    int pageCount = 1;
};

// A row of claims() is a whole export run, its claims made in order on one FileNameClaims; roots()
// tests the free function nameRoot, which needs no such state.
class TestFileNameClaims : public QObject
{
    Q_OBJECT

private slots:
    void claims_data();
    void claims();
    void roots_data();
    void roots();
};

void TestFileNameClaims::claims_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QList<Claim>>("claims");
    // One inner list for each claim, in the same order, holding the files of that report.
    QTest::addColumn<QList<QStringList>>("files");
    QTest::newRow("different names") << ExportFormat::Pdf << QList<Claim>{{u"王芳"_s}, {u"李娜"_s}}
                                     << QList<QStringList>{{u"王芳.pdf"_s}, {u"李娜.pdf"_s}};
    QTest::newRow("the same name thrice")
        << ExportFormat::Pdf << QList<Claim>{{u"王芳"_s}, {u"王芳"_s}, {u"王芳"_s}}
        << QList<QStringList>{{u"王芳.pdf"_s}, {u"王芳 (2).pdf"_s}, {u"王芳 (3).pdf"_s}};
    // The comparison ignores case, as file systems such as FAT do, but the second name keeps its
    // own capitals.
    QTest::newRow("case ignored") << ExportFormat::Html << QList<Claim>{{u"Li Lei"_s}, {u"LI LEI"_s}}
                                  << QList<QStringList>{{u"Li Lei.html"_s}, {u"LI LEI (2).html"_s}};
    // The third claim finds both the plain name and number 2 in use, the latter by a patient whose
    // own name looks numbered, and goes on to 3.
    QTest::newRow("a numbered name taken already")
        << ExportFormat::Pdf << QList<Claim>{{u"王芳 (2)"_s}, {u"王芳"_s}, {u"王芳"_s}}
        << QList<QStringList>{{u"王芳 (2).pdf"_s}, {u"王芳.pdf"_s}, {u"王芳 (3).pdf"_s}};
    QTest::newRow("one image per page") << ExportFormat::Jpeg << QList<Claim>{{u"王芳"_s, 3}}
                                        << QList<QStringList>{{u"王芳.jpg"_s, u"王芳-2.jpg"_s, u"王芳-3.jpg"_s}};
    // Two pages of X would need X.bmp and X-2.bmp. The second is taken, so the report moves as a
    // whole to X (2), and its pages stay together under one base name.
    QTest::newRow("a page's name taken by a patient")
        << ExportFormat::Bmp << QList<Claim>{{u"X-2"_s}, {u"X"_s, 2}}
        << QList<QStringList>{{u"X-2.bmp"_s}, {u"X (2).bmp"_s, u"X (2)-2.bmp"_s}};
    QTest::newRow("TIFF: one file of all pages") << ExportFormat::Tiff << QList<Claim>{{u"X"_s, 3}, {u"X"_s, 2}}
                                                 << QList<QStringList>{{u"X.tif"_s}, {u"X (2).tif"_s}};
    // A name is data, not a pattern: filling in numbers by arg() on a text that already holds the
    // name would replace its %1.
    QTest::newRow("percent signs kept") << ExportFormat::Jpeg << QList<Claim>{{u"%1%2"_s, 2}, {u"%1%2"_s}}
                                        << QList<QStringList>{{u"%1%2.jpg"_s, u"%1%2-2.jpg"_s}, {u"%1%2 (2).jpg"_s}};
    // 90 characters of 3 bytes: cut at a character, so that number, page and extension fit 255 bytes.
    const QString long270 = QString(90, u'王');
    // 83 characters are 249 bytes, 253 with ".pdf"; an 84th would make 256. The numbered name has
    // 8 bytes after the base, so it keeps 82 characters: 246 + 8 = 254.
    QTest::newRow("long, the same twice")
        << ExportFormat::Pdf << QList<Claim>{{long270}, {long270}}
        << QList<QStringList>{{QString(83, u'王') + u".pdf"_s}, {QString(82, u'王') + u" (2).pdf"_s}};
    // The longest ending, "-12.jpg", decides the cut for all pages: 246 + 7 = 253 bytes, where 83
    // characters would give 256. The first page alone could have kept 83, but is cut like the
    // rest.
    QTest::newRow("long, twelve pages") << ExportFormat::Jpeg << QList<Claim>{{long270, 12}} << QList<QStringList>{[&] {
        QStringList pages{QString(82, u'王') + u".jpg"_s};
        for (int page = 2; page <= 12; ++page)
            pages.append(QString(82, u'王') + u"-%1.jpg"_s.arg(page));
        return pages;
    }()};
    // "_files" is longer than ".html", so it sets the limit: 249 + 6 = 255 bytes exactly.
    QTest::newRow("long HTML: room for NAME_files")
        << ExportFormat::Html << QList<Claim>{{long270}} << QList<QStringList>{{QString(83, u'王') + u".html"_s}};
    // The characters that tell the two names apart are cut off, so the clash appears only after
    // cutting and must be looked for there.
    QTest::newRow("long names alike once cut")
        << ExportFormat::Pdf << QList<Claim>{{long270 + u"甲"_s}, {long270 + u"乙"_s}}
        << QList<QStringList>{{QString(83, u'王') + u".pdf"_s}, {QString(82, u'王') + u" (2).pdf"_s}};
}

void TestFileNameClaims::claims()
{
    QFETCH(ExportFormat, format);
    QFETCH(QList<Claim>, claims);
    QFETCH(QList<QStringList>, files);
    // One object for all claims of the row: the names it has given out are what make a later claim
    // take a number.
    batch::FileNameClaims names(format);
    QList<QStringList> claimed;
    for (const Claim &claim : claims)
        claimed.append(names.claim(claim.baseName, claim.pageCount));
    QCOMPARE(claimed, files);
    for (const QStringList &claim : std::as_const(claimed)) {
        // Measured in UTF-8 bytes, not characters, and apart from the expected lists, so a row
        // with a wrong expectation cannot hide a name that is too long.
        for (const QString &file : claim)
            QVERIFY2(file.toUtf8().size() <= 255, qPrintable(file));
    }
}

// Names that claims could turn into the same file name share their root.
void TestFileNameClaims::roots_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("root");
    QTest::newRow("plain") << u"2024-3-4 8:31:34李娜"_s << u"2024-3-4 8:31:34李娜"_s;
    QTest::newRow("numbered") << u"王芳 (2)"_s << u"王芳"_s;
    QTest::newRow("a page's number") << u"X-2"_s << u"x"_s;
    // Endings are taken off one after another: " (4)", then "-3", then " (2)", which leaves X, in
    // lower case because claims ignore case.
    QTest::newRow("numbers over numbers") << u"X (2)-3 (4)"_s << u"x"_s;
    QTest::newRow("a date alone: page 4 of 2024-3") << u"2024-3-4"_s << u"2024"_s;
    // The root may be empty, when the name is nothing but a number ending.
    QTest::newRow("a number alone") << u"-2"_s << QString();
    QTest::newRow("not a number") << u"X (a)"_s << u"x (a)"_s;
    // 66 characters are 198 bytes and a 67th would pass 200, so the cut falls between characters
    // and the differing last one plays no part.
    QTest::newRow("long names alike once cut")
        << QString(90, u'王') + u"甲"_s << QString(66, u'王'); // the first 200 bytes: names are cut to no fewer
}

void TestFileNameClaims::roots()
{
    QFETCH(QString, baseName);
    QFETCH(QString, root);
    QCOMPARE(batch::nameRoot(baseName), root);
}

QTEST_GUILESS_MAIN(TestFileNameClaims)
#include "tst_filenameclaims.moc"
