// The whole road of "播放" under a real X server: the clip list asks the
// desktop to open a file URL, xdg-open finds the default program for .avi
// in a private XDG folder, and a fake player writes down what it was given.

#include "media/widgets/cliplist.h"

#include "mediatestfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::mediawidgets;
using namespace zedirezov::testing;

class TestClipPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultProgramGetsTheFile_data();
    void defaultProgramGetsTheFile();

private:
    QTemporaryDir m_xdg;
    QString m_opened;
};

void TestClipPlayback::initTestCase()
{
    QVERIFY(m_xdg.isValid());
    const QString root = m_xdg.path();
    m_opened = root + u"/opened.txt"_s;
    QVERIFY(QDir().mkpath(root + u"/data/applications"_s));
    QVERIFY(QDir().mkpath(root + u"/config"_s));
    const QString player = root + u"/fake-player.sh"_s;
    QVERIFY(writeBytes(player, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(m_opened) + "'\n"));
    QVERIFY(QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(writeBytes(root + u"/data/applications/fake-player.desktop"_s,
                       "[Desktop Entry]\nType=Application\nName=Fake Player\nNoDisplay=true\n"
                       "MimeType=video/x-msvideo;\nExec="
                           + QFile::encodeName(player) + " %f\n"));
    QVERIFY(
        writeBytes(root + u"/config/mimeapps.list"_s, "[Default Applications]\nvideo/x-msvideo=fake-player.desktop\n"));
    // Read by the xdg-open child, so setting them here is early enough.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + u"/data"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + u"/config"_s));
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
}

void TestClipPlayback::defaultProgramGetsTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"clip1.avi"_s;
    QTest::newRow("Chinese and a space") << u"动态 图像.AVI"_s;
    QTest::newRow("quotes, ; and $(...)") << u"it's \"a\"; $(touch pwned) `id`.avi"_s;
}

void TestClipPlayback::defaultProgramGetsTheFile()
{
    QFETCH(QString, name);
    QFile::remove(m_opened);
    QTemporaryDir clips;
    const QString path = clips.path() + u'/' + name;
    QVERIFY(writeBytes(path, aviBytes()));
    ClipList list;
    list.setFolder(clips.path());
    const QList<QListWidgetItem *> items = list.findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    items.first()->setSelected(true);
    list.playSelected();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_opened), 10000);
    QTest::qWait(100);
    QFile opened(m_opened);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(opened.readAll()), path + u'\n');
    QVERIFY(!QFile::exists(clips.path() + u"/pwned"_s));
    QVERIFY(!QFile::exists(QDir::currentPath() + u"/pwned"_s));
}

QTEST_MAIN(TestClipPlayback)
#include "tst_clipplayback.moc"
