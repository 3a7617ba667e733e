#pragma once

#include "disc/discpatient.h"

#include <QList>
#include <QString>

namespace zedirezov::disc {

/// Writes the disc's README.TXT, INDEX.HTM, the pages and pictures under
/// IHE_PDI/ and the rest (PDFs, scripts, data) under WEBDATA/ into `root`,
/// the patients newest first. Each file goes through a temporary renamed into
/// place. Throws Failure naming the file.
void writeWebContent(const QString &root, const DiscInfo &info, QList<DiscPatient> patients);

/// The patients newest first, those without a date last, in their order otherwise.
void sortNewestFirst(QList<DiscPatient> &patients);

} // namespace zedirezov::disc
