#pragma once

#include "report/export/reportexporter.h"

#include <QString>
#include <QStringView>

namespace zedirezov::report {

/// The longest file name, in bytes of UTF-8. Linux's file systems hold 255 bytes; FAT, exFAT
/// and NTFS hold 255 UTF-16 units, which a name of 255 UTF-8 bytes never exceeds.
inline constexpr qsizetype kMaxFileNameBytes = 255;

/// Which file systems a name is made fit for.
enum class NameRule {
    Local,    ///< this platform's: on Linux a name keeps ':' '\' '*' '?' '"' '<' '>' '|'
    Portable, ///< FAT, exFAT, NTFS and Windows shares', on every platform
};

/// Makes a suggested base name safe for a file name. Either rule: control characters become
/// '_', bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) are
/// removed, a name Windows reserves (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
/// extension, any case) gets a leading '_', the result is never empty, "." or "..", and it
/// is cut to leave room for any extension and HTML's "_files" folder. Local: '/' becomes '_',
/// on Windows also \ : * ? " < > |. Portable: ':' becomes '.' (a time 8.18.17), \ / * ? " < > |
/// become '_', and the name ends in no dot or space.
QString safeFileBaseName(const QString &suggested, NameRule rule = NameRule::Local);

/// The bytes `name` takes as a file name (UTF-8).
qsizetype fileNameBytes(QStringView name);

/// `text` cut at a character boundary (never inside a UTF-8 sequence, a surrogate pair or a
/// character with its marks) to at most `bytes` bytes; `text` itself when it fits.
QString cutToBytes(QStringView text, qsizetype bytes);

/// `baseName` cut so that every file an export of `pageCount` pages in `format` writes under
/// it, and HTML's picture folder, fits kMaxFileNameBytes, with `numberPart` (" (2)") kept at
/// its end: NAME (2).pdf, NAME (2)-10.jpg, NAME (2)_files.
QString fittedBaseName(QStringView baseName, ExportFormat format, int pageCount, QStringView numberPart = {});

} // namespace zedirezov::report
