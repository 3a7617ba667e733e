#include "media/stilldecoder.h"

#include "common/imagelimits.h"
#include "common/regularfile.h"

#include <QFile>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace zedirezov::media {

namespace {

DecodedStill read(const QString &path, const QSize &scaledSize)
{
    DecodedStill result;
    // Only a regular file is read: a fifo or a device named c1.jpg would block
    // the decoder or feed it without end.
    QFile file;
    if (!files::openRegularFile(file, path, &result.error))
        return result;
    // A file named .jpg that holds another format is read all the same, as
    // the workstation's picture loader did by content.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && exceedsImageLimit(size)) {
        result.error = imageTooLargeText(size);
        return result;
    }
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    if (!reader.read(&result.image)) {
        result.error = pictureErrorText(file.size() == 0, int(reader.error()), reader.errorString());
        result.image = QImage();
    }
    return result;
}

} // namespace

DecodedStill decodeStillScaled(const QString &path, const QSize &size)
{
    return read(path, size);
}

DecodedStill decodeStill(const QString &path)
{
    return read(path, QSize());
}

void limitImageAllocation()
{
    QImageReader::setAllocationLimit(kImageAllocationLimitMb);
}

QString unreadableStillText(const QString &path, const QString &reason)
{
    return u"图像文件 %1 无法读取：%2"_s.arg(files::displayPath(path), reason);
}

} // namespace zedirezov::media
