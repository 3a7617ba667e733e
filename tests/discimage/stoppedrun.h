#pragma once

// A disc's file written by tests/discimage/stoppedwriter and stopped by SIGTERM as soon as its
// temporary file is there: the run ends by the signal and leaves neither that nor the file.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>

namespace zedirezov::testing {

inline QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
}

/// Starts the writer ("clip" or "iso"), stops it once its temporary file is in the target's folder.
inline void checkStoppedRun(const QString &mode, const QString &source, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    QProcess writer;
    writer.start(QStringLiteral(STOPPEDWRITER_PATH), {mode, source, target});
    QVERIFY(writer.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (temporaryFiles(folder).isEmpty() && writer.state() == QProcess::Running && waited.elapsed() < 30000)
        QThread::msleep(2);
    QVERIFY2(!temporaryFiles(folder).isEmpty(), qPrintable(QString::fromUtf8(writer.readAllStandardError())));
    ::kill(pid_t(writer.processId()), SIGTERM);
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit); // ended by the signal, as a shell sees it
    QThread::msleep(300); // a child of the writer, were one left, would go on writing meanwhile
    QCOMPARE(temporaryFiles(folder), QStringList());
    QVERIFY(!QFile::exists(target));
}

} // namespace zedirezov::testing
