#pragma once

#include <QString>

#include <exception>

namespace zedirezov {

/// The one exception of the core: carries the text that the user is shown.
/// The core throws it and never shows a box; the application's guarded()
/// catches it at the end of each event.
class Failure : public std::exception
{
public:
    explicit Failure(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace zedirezov
