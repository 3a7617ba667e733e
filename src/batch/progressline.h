#pragma once

#include <QString>
#include <QTextStream>

namespace zedirezov::batch {

/// The line on standard error that a long run rewrites as it goes ("exporting 3/10"),
/// ended before any other line is written there.
class ProgressLine
{
public:
    ProgressLine(QTextStream &err, const QString &doing) : m_err(err), m_doing(doing) { }

    void show(int finished, int total)
    {
        m_err << u'\r' << m_doing << u' ' << QString::number(finished) << u'/' << QString::number(total);
        m_err.flush();
        m_shown = true;
    }

    void end()
    {
        if (m_shown)
            m_err << u'\n';
        m_shown = false;
    }

private:
    QTextStream &m_err;
    QString m_doing;
    bool m_shown = false;
};

} // namespace zedirezov::batch
