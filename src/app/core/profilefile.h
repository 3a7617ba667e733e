#pragma once

#include <QByteArray>
#include <QString>

namespace zedirezov::app {

/// A settings file in the Windows profile (ini) format, read as the workstation
/// writes it: in its system code page (GBK; UTF-8 only with a BOM or when it
/// reads plainly as Chinese UTF-8), sections and keys matched without
/// regard to case. A missing or unreadable file reads like an empty one.
class ProfileFile
{
public:
    /// The longest value read, in bytes of the code page; a longer one is cut.
    static constexpr int kMaxValueBytes = 2047;

    explicit ProfileFile(const QString &path);
    /// For tests and callers that already hold the bytes.
    static ProfileFile fromBytes(const QByteArray &bytes);

    /// The value of `key` in `section`, or `defaultValue` when the section or the
    /// key is missing. A key present with an empty value gives empty text.
    QString value(QStringView section, QStringView key, const QString &defaultValue) const;

private:
    ProfileFile() = default;
    QString m_text;
};

} // namespace zedirezov::app
