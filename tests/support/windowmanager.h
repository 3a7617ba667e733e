#pragma once

// A real window manager (Debian's openbox) on the test's X server, for the
// tests that need windows framed and mapped as on a desktop: started by the
// test, stopped by its process id when the test ends. Header only.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace windowmanager {

class OpenBox
{
public:
    OpenBox() = default;
    OpenBox(const OpenBox &) = delete;
    OpenBox &operator=(const OpenBox &) = delete;
    ~OpenBox() { stop(); }

    /// Starts openbox on $DISPLAY and waits until it manages the screen; the reason when it cannot.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return QStringLiteral("no X server");
        m_process.setProgram(QStringLiteral("openbox"));
        m_process.setArguments({QStringLiteral("--sm-disable")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("openbox does not start: ") + m_process.errorString();
        // A window manager names itself on the root window once it manages the screen.
        for (int i = 0; i < 100; ++i) {
            if (managing())
                return {};
            if (m_process.waitForFinished(100))
                return QStringLiteral("openbox ended at once");
        }
        return QStringLiteral("openbox does not manage the screen");
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate(); // its own process, by its id
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    static bool managing()
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
    }

    QProcess m_process;
};

} // namespace windowmanager
