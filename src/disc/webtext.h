#pragma once

#include <QString>
#include <QStringList>

namespace zedirezov::disc {

/// Text for an XHTML page: & < > " ' escaped, control characters dropped.
QString html(const QString &text);

/// A JSON string literal for script data: also < > & and the line separators
/// escaped, so that no text closes a script or starts markup.
QString jsonString(const QString &text);

} // namespace zedirezov::disc

namespace zedirezov::disc {

struct DiscInfo;

/// The start of an XHTML page of the disc up to its banner (the hospital and
/// the title): `toRoot` leads from the page's folder to the disc's ("" or "../").
QString pageStart(const DiscInfo &info, const QString &pageTitle, const QString &toRoot);

/// The end of a page, loading the disc's script files named (from WEBDATA/).
QString pageEnd(const QString &toRoot, const QStringList &scripts);

/// The page of the patient `index` (0 for the newest), relative to IHE_PDI/, and its folder.
QString patientPageName(int index);
QString patientFolderName(int index);

} // namespace zedirezov::disc
