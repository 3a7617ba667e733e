#pragma once

#include "disc/discpatient.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zedirezov::disc {

/// Writes the disc's README.TXT, INDEX.HTM, the pages and pictures under
/// IHE_PDI/ and the rest (PDFs, the clips as MP4, scripts, data) under WEBDATA/
/// into `root`, the patients newest first. Each file goes through a temporary
/// renamed into place. Returns the warnings, each a sentence: the clips that
/// would not transcode, which the pages list as not included. Throws Failure
/// naming the file.
QStringList writeWebContent(const QString &root, const DiscInfo &info, QList<DiscPatient> patients);

/// The patients newest first, those without a date last, in their order otherwise.
void sortNewestFirst(QList<DiscPatient> &patients);

} // namespace zedirezov::disc
