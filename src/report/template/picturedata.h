#pragma once

#include "report/template/reportpicture.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace zedirezov::report {

/// The picture in a Picture.PropData or BackPicture.PropData value (hex text), with
/// the file (its JPEG, PNG ... bytes) as the value holds it; a null picture and
/// *problem saying why when there is none.
ReportPicture readPicture(QByteArrayView hex, QString *problem);

/// The picture from raw bytes (a file, or a data field), magic bytes sniffed;
/// a null image and *problem saying why when they hold none.
QImage decodePictureBytes(QByteArrayView bytes, QString *problem);

} // namespace zedirezov::report
