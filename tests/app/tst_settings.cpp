// Settings of the backup set: Autorun.inf as the workstation writes it, the
// start-up folder and the text of the standard error box.
#include "app/core/errortext.h"
#include "app/core/profilefile.h"
#include "app/core/settings.h"
#include "app/core/startup.h"
#include "common/textcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;

// Each `_data` slot fills the table for the test of the same name, which Qt Test then runs once
// per row. The tests share no state: the parsing tests work on bytes in memory, and those that
// need a disc make their own temporary folder, so any of them can run alone.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void profileValues_data();
    void profileValues();
    void longValueIsCut();
    void specialFileReadsAsEmpty_data();
    void specialFileReadsAsEmpty();
    void settingsOfBackupSet_data();
    void settingsOfBackupSet();
    void chineseFolderName();
    void exeDirFollowsTheBackupSet();
    void upperCaseNamesOnDisc();
    void startupFolder_data();
    void startupFolder();
    void errorText_data();
    void errorText();
};

// Rows built with this pass through the project's own encoder. Where the exact bytes matter, as in
// the binary row, they are spelt out instead.
static QByteArray gbk(const QString &text)
{
    return encodeGbk(text);
}

// `hospital` is what a lookup of `hostname` in `[autorun]` must return. The fallback is expected
// only where the key is not found there.
void TestSettings::profileValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("hospital");
    const QString fallback = u"医院名称"_s;
    QTest::newRow("no file content") << QByteArray() << fallback;
    QTest::newRow("key missing") << QByteArray("[autorun]\r\nopen=setup.exe\r\nicon=a.ico\r\n") << fallback;
    // A key that is present but empty counts as found, so the result is an empty string and not
    // the fallback.
    QTest::newRow("empty value") << QByteArray("[autorun]\r\nhostname=\r\n") << QString();
    QTest::newRow("case of section and key") << QByteArray("[AutoRun]\r\nHostName=X\r\n") << u"X"_s;
    QTest::newRow("GBK value") << gbk(u"[autorun]\r\nhostname=北京协和医院\r\n"_s) << u"北京协和医院"_s;
    // 盶 is B1 5C: its second byte is a backslash; 乗 ends in 0x5D (']').
    QTest::newRow("GBK trail bytes like separators") << gbk(u"[autorun]\r\nhostname=盶]院\r\n"_s) << u"盶]院"_s;
    QTest::newRow("other section") << QByteArray("[other]\r\nhostname=X\r\n") << fallback;
    // Blanks are dropped around the key and at both ends of the value; the one inside "A B" stays.
    QTest::newRow("blanks around equals") << QByteArray("[autorun]\r\n hostname = A B \r\n") << u"A B"_s;
    QTest::newRow("quoted value") << QByteArray("[autorun]\r\nhostname=\"A B\"\r\n") << u"A B"_s;
    QTest::newRow("comment line") << QByteArray("[autorun]\r\n;hostname=X\r\n") << fallback;
    QTest::newRow("first key wins") << QByteArray("[autorun]\nhostname=A\nhostname=B\n") << u"A"_s;
    QTest::newRow("unix line ends") << QByteArray("[autorun]\nhostname=A\n") << u"A"_s;
    // The same text in both encodings; UTF-8 without a BOM only when it reads
    // plainly as Chinese, GBK whenever GBK's byte pairs read more plausibly.
    const QString name = u"[autorun]\r\nhostname=北京协和医院（东院）\r\n"_s;
    QTest::newRow("GBK of a Chinese name") << gbk(name) << u"北京协和医院（东院）"_s;
    QTest::newRow("UTF-8 of the same name") << name.toUtf8() << u"北京协和医院（东院）"_s;
    QTest::newRow("UTF-8 with a BOM") << "\xEF\xBB\xBF" + name.toUtf8() << u"北京协和医院（东院）"_s;
    // 医院 is D2 BD D4 BA in GBK: valid UTF-8 too, as two Cyrillic and Armenian letters.
    QTest::newRow("GBK that is also valid UTF-8") << gbk(u"[autorun]\r\nhostname=医院\r\n"_s) << u"医院"_s;
    // é is C3 A9 in UTF-8, which is also a valid GBK pair. The expected text is those same bytes
    // decoded as GBK, so this row pins which encoding wins when both fit.
    const QByteArray latin = u"[autorun]\r\nhostname=Café\r\n"_s.toUtf8();
    QTest::newRow("UTF-8 letters GBK reads as Chinese") << latin << decodeGbk("Caf\xC3\xA9");
    // 北 is E5 8C 97; without its last byte the text is no longer valid UTF-8, and all of it must
    // be read as GBK. `section` takes what follows the first "=", and `trimmed` drops the line
    // end, as the parser does.
    QTest::newRow("UTF-8 broken by one byte")
        << name.toUtf8().replace("\xE5\x8C\x97", "\xE5\x8C")
        << decodeGbk(name.toUtf8().replace("\xE5\x8C\x97", "\xE5\x8C")).section(u'=', 1).trimmed();
    // The length is given because the data begins with a zero byte, at which the constructor would
    // otherwise stop and leave an empty array. 26 is the 25 bytes written here plus the literal's
    // closing zero.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE[autorun]\x00hostname=\x80\x80", 26) << fallback;
    // An overlong line outside the section must neither end the search nor hide the section after
    // it.
    QTest::newRow("1 MB line before the section") << QByteArray(1 << 20, 'x') + "\r\n[autorun]\r\nhostname=A\r\n"
                                                  << u"A"_s;
    // ASCII letters take one byte each, so the limit in bytes is also the expected number of
    // characters.
    QTest::newRow("1 MB value") << "[autorun]\r\nhostname=" + QByteArray(1 << 20, 'x')
                                << QString(ProfileFile::kMaxValueBytes, u'x');
}

// Parses from memory, so the rows test decoding and lookup without file access;
// `settingsOfBackupSet` covers the way through a real file.
void TestSettings::profileValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, hospital);
    const ProfileFile profile = ProfileFile::fromBytes(ini);
    QCOMPARE(profile.value(u"autorun", u"hostname", u"医院名称"_s), hospital);
}

void TestSettings::longValueIsCut()
{
    // 2047 bytes: 1023 two-byte characters and no half of the next one.
    const QString longName(1500, QChar(u'院'));
    // 1500 characters make 3000 bytes. 2047 / 2 leaves one byte over, which must be dropped rather
    // than decoded as half a character.
    ProfileFile profile = ProfileFile::fromBytes(gbk(u"[autorun]\r\nhostname="_s + longName + u"\r\n"_s));
    QCOMPARE(profile.value(u"autorun", u"hostname", {}), longName.left(1023));
    const QByteArray ascii(3000, 'a');
    // With one-byte letters the cut falls exactly on the limit: 3000 bytes in, 2047 characters
    // out.
    profile = ProfileFile::fromBytes("[autorun]\r\ncross=" + ascii + "\r\n");
    QCOMPARE(profile.value(u"autorun", u"cross", {}).size(), 2047);
}

void TestSettings::specialFileReadsAsEmpty_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << u"fifo"_s;
    QTest::newRow("link to /dev/zero") << u"device"_s;
    QTest::newRow("folder") << u"folder"_s;
}

// An Autorun.inf that is a fifo with no writer, a device or a folder reads
// as an empty file at once: the start never waits on it.
void TestSettings::specialFileReadsAsEmpty()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Autorun.inf"_s);
    if (kind == u"fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == u"device")
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    else
        QVERIFY(QDir().mkpath(path));
    // Started after the file is set up, so only the reading is timed. Opening a fifo without a
    // writer normally blocks, and /dev/zero has no end, so a plain read of the whole file would
    // not return.
    QElapsedTimer clock;
    clock.start();
    const Settings settings = readSettings(BackupSet(dir.path()));
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(settings.HospitalName, u"医院名称"_s);
}

void TestSettings::settingsOfBackupSet_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("hospital");
    QTest::addColumn<QString>("logo"); // relative to the set, "/"-separated
    QTest::newRow("no Autorun.inf") << QByteArray() << u"医院名称"_s << u"cross.bmp"_s;
    QTest::newRow("disc autorun keys only")
        << QByteArray("[autorun]\r\nopen=a.exe\r\nicon=a.ico\r\n") << u"医院名称"_s << u"cross.bmp"_s;
    // An empty `cross` is not replaced by the default cross.bmp: the logo path becomes the set's
    // folder with its closing separator.
    QTest::newRow("cross empty: the folder itself")
        << QByteArray("[autorun]\r\ncross=\r\n") << u"医院名称"_s << QString();
    QTest::newRow("cross with a subfolder")
        << QByteArray("[autorun]\r\ncross=logo\\a.bmp\r\n") << u"医院名称"_s << u"logo/a.bmp"_s;
    // The value is appended to the folder as it stands, so even a drive letter cannot lead out of
    // the set.
    QTest::newRow("cross with a full path stays relative")
        << QByteArray("[autorun]\r\ncross=D:\\logo.bmp\r\n") << u"医院名称"_s << u"D:/logo.bmp"_s;
}

void TestSettings::settingsOfBackupSet()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, hospital);
    QFETCH(QString, logo);
    QTemporaryDir dir;
    // The row without content creates no file, so it tests a missing Autorun.inf and not an empty
    // one. In the other rows the file is closed at the end of this block, which puts its bytes on
    // disc before `readSettings` opens it.
    if (!ini.isEmpty()) {
        QFile file(dir.filePath(u"Autorun.inf"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const Settings s = readSettings(BackupSet(dir.path()));
    // `ExeDir()` ends in a separator, and the other paths are made by plain appending, so the
    // closing slash is part of what is checked.
    const QString exeDir = QDir::toNativeSeparators(dir.path() + u'/');
    QCOMPARE(s.ExeDir(), exeDir);
    QCOMPARE(s.DatabaseFile, exeDir + u"dir.fy"_s);
    QCOMPARE(s.HospitalName, hospital);
    QCOMPARE(s.LogoFile, exeDir + QDir::toNativeSeparators(logo));
    QVERIFY(s.ExportFileName.isEmpty());
    QVERIFY(!s.RichWysiwyg);
}

void TestSettings::chineseFolderName()
{
    QTemporaryDir dir;
    // 盶 has a backslash as its second GBK byte, so a path split or converted byte by byte in GBK
    // would break at this name.
    const QString set = dir.filePath(u"备份集盶2009"_s);
    QVERIFY(QDir().mkpath(set));
    const Settings s = readSettings(BackupSet(set));
    QCOMPARE(s.ExeDir(), QDir::toNativeSeparators(set + u'/'));
    QCOMPARE(s.DatabaseFile, QDir::toNativeSeparators(set + u"/dir.fy"_s));
}

void TestSettings::exeDirFollowsTheBackupSet()
{
    // One value: a backup set moved elsewhere moves ExeDir with it, nothing else.
    QTemporaryDir dir;
    const QString other = dir.filePath(u"other"_s);
    QVERIFY(QDir().mkpath(other));
    Settings s = readSettings(BackupSet(dir.path()));
    const QString database = s.DatabaseFile;
    // `ExeDir()` follows the new set at once, while `DatabaseFile` keeps the path that
    // `readSettings` stored. Code that changes the set must not expect the stored paths to move
    // with it.
    s.backupSet = BackupSet(other);
    QCOMPARE(s.ExeDir(), QDir::toNativeSeparators(other + u'/'));
    QCOMPARE(s.ExeDir(), s.backupSet.folder());
    QCOMPARE(s.DatabaseFile, database);
}

void TestSettings::upperCaseNamesOnDisc()
{
    // Discs often mount with upper-case names; Windows would find them all the same.
    QTemporaryDir dir;
    // The folder has to come first, because opening a QFile for writing does not create missing
    // folders.
    QVERIFY(QDir(dir.path()).mkpath(u"LOGO"_s));
    for (const QString &name : {u"DIR.FY"_s, u"AUTORUN.INF"_s, u"LOGO/A.BMP"_s}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (name == u"AUTORUN.INF"_s)
            file.write("[AUTORUN]\r\nHOSTNAME=H\r\nCROSS=logo\\a.bmp\r\n");
    }
    const Settings s = readSettings(BackupSet(dir.path()));
    // The expected path has the spelling found on disc, not the lower-case name the program asks
    // for.
    QCOMPARE(s.DatabaseFile, QDir::toNativeSeparators(dir.path() + u"/DIR.FY"_s));
    QCOMPARE(s.HospitalName, u"H"_s);
    // Both parts of `logo\a.bmp` are matched without regard to case: the folder to LOGO and the
    // file to A.BMP.
    QCOMPARE(s.LogoFile, QDir::toNativeSeparators(dir.path() + u"/LOGO/A.BMP"_s));
}

void TestSettings::startupFolder_data()
{
    QTest::addColumn<bool>("giveFolder");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("usesGiven");
    QTest::newRow("no argument: the program's folder") << false << false << false;
    QTest::newRow("an existing folder") << true << true << true;
    QTest::newRow("a missing folder falls back") << true << false << false;
}

void TestSettings::startupFolder()
{
    QFETCH(bool, giveFolder);
    QFETCH(bool, folderExists);
    QFETCH(bool, usesGiven);
    QTemporaryDir program, disc;
    // "none" is never created, so it stands for a missing folder whose parent exists.
    const QString given = folderExists ? disc.path() : disc.filePath(u"none"_s);
    // The `app::` is needed: inside this method the plain name would find the test slot itself.
    const StartupFolder where = app::startupFolder(program.path(), giveFolder ? QStringList{given} : QStringList{});
    const QString expected = QDir::toNativeSeparators((usesGiven ? given : program.path()) + u'/');
    QCOMPARE(where.folder, expected);
    // A message is due only for a folder that was given and is missing. Without an argument the
    // program's folder is the normal choice, so that row expects none.
    QCOMPARE(where.errorMessage.isEmpty(), !giveFolder || folderExists);
    if (!where.errorMessage.isEmpty())
        QVERIFY(where.errorMessage.contains(QDir::toNativeSeparators(given)));
}

// A full stop is added when the last character sorts after "." (0x2E) and is not itself a stop.
// The rows sit close to that border: "-" is 0x2D and stays as it is, "/" is 0x2F and gets one.
void TestSettings::errorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << u"Not a valid password"_s << u"Not a valid password."_s;
    QTest::newRow("full stop kept") << u"Not a valid password."_s << u"Not a valid password."_s;
    QTest::newRow("digit") << u"page 12"_s << u"page 12."_s;
    QTest::newRow("quote sorts before") << u"Field 'x'"_s << u"Field 'x'"_s;
    QTest::newRow("exclamation sorts before") << u"文件不存在!"_s << u"文件不存在!"_s;
    QTest::newRow("comma sorts before") << u"a,"_s << u"a,"_s;
    QTest::newRow("hyphen sorts before") << u"a-"_s << u"a-"_s;
    QTest::newRow("slash sorts after") << u"a/"_s << u"a/."_s;
    QTest::newRow("Chinese") << u"数据库文件已损坏"_s << u"数据库文件已损坏."_s;
    // 。 is U+3002 and sorts far after ".", so it is kept only as an exception, like its fullwidth
    // and halfwidth forms below. The comma 、 is U+3001, right beside it, and still gets a stop.
    QTest::newRow("ideographic full stop kept") << u"错误。"_s << u"错误。"_s;
    QTest::newRow("start-up folder message") << u"备份集文件夹 /x 不存在，将使用程序所在的文件夹。"_s
                                             << u"备份集文件夹 /x 不存在，将使用程序所在的文件夹。"_s;
    QTest::newRow("fullwidth full stop kept") << u"错误．"_s << u"错误．"_s;
    QTest::newRow("halfwidth ideographic stop kept") << u"错误｡"_s << u"错误｡"_s;
    QTest::newRow("ideographic comma gets a stop") << u"错误、"_s << u"错误、."_s;
    QTest::newRow("stop inside, not at the end") << u"错误。请重试"_s << u"错误。请重试."_s;
    // With no last character to look at, the text must stay empty and not become a lone full stop.
    QTest::newRow("empty") << QString() << QString();
}

void TestSettings::errorText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(standardErrorText(text), shown);
}

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
