#include "media/stilldecoder.h"

#include <QDir>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace zedirezov::media {

namespace {

DecodedStill read(QImageReader &reader)
{
    DecodedStill result;
    // A file named .jpg that holds another format is read all the same, as
    // the workstation's picture loader did by content.
    reader.setDecideFormatFromContent(true);
    if (!reader.read(&result.image)) {
        result.error = reader.errorString();
        result.image = QImage();
    }
    return result;
}

} // namespace

DecodedStill decodeStillScaled(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setScaledSize(size);
    return read(reader);
}

DecodedStill decodeStill(const QString &path)
{
    QImageReader reader(path);
    return read(reader);
}

QString unreadableStillText(const QString &path, const QString &reason)
{
    return u"图像文件 %1 无法读取：%2"_s.arg(QDir::toNativeSeparators(path), reason);
}

} // namespace zedirezov::media
