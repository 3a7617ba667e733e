#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace zedirezov::report {

/// The picture in a Picture.PropData or BackPicture.PropData value (hex text);
/// a null image and *problem saying why when there is none. *file, when given,
/// receives the picture's file (its JPEG, PNG ... bytes) as the value holds it.
QImage readPicture(QByteArrayView hex, QString *problem, QByteArray *file = nullptr);

/// The picture from raw bytes (a file, or a data field), magic bytes sniffed;
/// a null image and *problem saying why when they hold none.
QImage decodePictureBytes(QByteArrayView bytes, QString *problem);

} // namespace zedirezov::report
