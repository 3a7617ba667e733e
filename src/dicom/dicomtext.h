#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace zedirezov::dicom {

/// A person's name as stored, made one Person Name value that a PACS reads
/// as the workstation wrote it: `\` (between values), `^` (between
/// components), `=` (between groups) and control characters become a space,
/// so that the name stays one name in its family component; then cut as
/// dicomString() cuts a PN value.
QString personNameValue(QStringView stored);

/// `text` as one value of the string VR `vr` ("LO", "SH", "CS", "ST", "LT"…):
/// outside the texts (ST, LT, UT) a `\` and control characters become a space;
/// in them only control characters other than line feed, form feed and
/// carriage return do (a tab too). Then trimmed and cut to the VR's maximum length at a
/// character boundary (a surrogate pair is never split). The maximum is
/// counted in bytes of UTF-8, the strictest reading, which dciodvfy and
/// databases with byte columns apply: 64 Chinese characters become 21.
QString dicomString(QStringView text, QLatin1StringView vr);

/// The maximum length of one value of `vr` in bytes; 0 for no limit or a VR that is no string.
int maximumValueLength(QLatin1StringView vr);

} // namespace zedirezov::dicom
