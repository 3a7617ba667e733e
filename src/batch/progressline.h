#pragma once

#include <QString>
#include <QTextStream>

namespace zedirezov::batch {

/// The progress of a long run on standard error ("exporting 3/10"). On a terminal one line,
/// rewritten as it goes and ended before any other line is written there; elsewhere (a log,
/// a pipe) a whole line now and then: at each tenth of the run, and at its end.
class ProgressLine
{
public:
    ProgressLine(QTextStream &err, const QString &doing, bool terminal)
        : m_err(err), m_doing(doing), m_terminal(terminal)
    {}

    void show(int finished, int total)
    {
        const QString text = m_doing + u' ' + QString::number(finished) + u'/' + QString::number(total);
        if (m_terminal) {
            m_err << u'\r' << text;
            m_shown = true;
        } else if (finished >= total || tenth(finished, total) > tenth(m_lastFinished, total)) {
            m_err << text << u'\n';
            m_lastFinished = finished;
        }
        m_err.flush();
    }

    void end()
    {
        if (m_shown)
            m_err << u'\n';
        m_shown = false;
    }

private:
    static qint64 tenth(int finished, int total) { return total > 0 ? qint64(finished) * 10 / total : 0; }

    QTextStream &m_err;
    QString m_doing;
    bool m_terminal;
    bool m_shown = false;
    int m_lastFinished = 0;
};

} // namespace zedirezov::batch
