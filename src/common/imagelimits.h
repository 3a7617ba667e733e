#pragma once

#include <QSize>
#include <QString>

namespace zedirezov {

/// The most memory one decoded picture may take, in megabytes: a still of the
/// workstation is about 1024 x 768, and 256 MB hold 8192 x 8192 at 32 bits.
inline constexpr int kImageAllocationLimitMb = 256;

/// True when a picture of `size` would need more than the limit once decoded
/// (32 bits a pixel), so that a header claiming 60,000 x 60,000 pixels is
/// refused before anything is allocated.
inline bool exceedsImageLimit(const QSize &size)
{
    return qint64(size.width()) * size.height() * 4 > qint64(kImageAllocationLimitMb) * 1024 * 1024;
}

/// The reason given for such a picture.
inline QString imageTooLargeText(const QSize &size)
{
    return QStringLiteral("图片尺寸过大（%1 × %2 像素），超过 %3 MB 的解码上限")
        .arg(size.width())
        .arg(size.height())
        .arg(kImageAllocationLimitMb);
}

/// Why a picture file gives no picture, in the same words wherever it is read:
/// `readerError` is the decoder's error (QImageReader::ImageReaderError as a
/// number), `decoderText` its own words, kept where no better ones are known;
/// an empty file is told as such, whatever the decoder said.
inline QString pictureErrorText(bool emptyFile, int readerError, const QString &decoderText)
{
    if (emptyFile)
        return QStringLiteral("文件是空的");
    switch (readerError) {
    case 1: // FileNotFoundError
        return QStringLiteral("文件不存在");
    case 2: // DeviceError
        return QStringLiteral("读取文件时出错");
    case 3: // UnsupportedFormatError
        return QStringLiteral("不是能识别的图片格式");
    case 4: // InvalidDataError
        return QStringLiteral("图片数据已损坏");
    default: return decoderText;
    }
}

} // namespace zedirezov
