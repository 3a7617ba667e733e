#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace zedirezov::demo {

/// A grey ultrasound-like frame: a dark fan of speckle with a few structures and labels.
QImage ultrasoundFrame(QSize size, quint32 seed, const QString &topLeft, const QString &bottomLeft);

/// The report logo: a red cross beside the hospital's name.
QImage hospitalLogo(const QString &hospital);

/// The image encoded as JPEG; throws Failure when no JPEG encoder is available.
QByteArray jpegBytes(const QImage &image, int quality = 85);

/// A minimal valid RIFF AVI holding the JPEG frames as an MJPEG video stream.
QByteArray mjpegAvi(const QList<QByteArray> &jpegFrames, QSize size, int framesPerSecond);

} // namespace zedirezov::demo
