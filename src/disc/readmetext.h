#pragma once

#include "disc/discpatient.h"

#include <QByteArray>
#include <QList>

namespace zedirezov::disc {

/// The disc's README.TXT: UTF-8 with a byte order mark and CR LF line ends,
/// telling what the disc holds, how to open it and where it departs from the
/// profile for portable imaging media.
QByteArray readmeText(const DiscInfo &info, const QList<DiscPatient> &patients);

} // namespace zedirezov::disc
