/*
 * Names, checks and writes the ISO image of a finished disc folder. refuseIsoPath() belongs before
 * the folder is made, so that a bad path stops the run early; the volume name and any per-patient
 * path are worked out next, and writeDiscIso() comes last, once the folder is complete. Path
 * checks compare cleaned absolute paths as text.
 */
#include "batch/discisoimage.h"

#include "batch/batchoutput.h"

#include "common/failure.h"
#include "discimage/isoimage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// The length of the volume identifier field in ISO 9660.
constexpr int kVolumeIdCharacters = 32;

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool within(const QString &path, const QString &folder)
{
    // The added slash keeps /data/disc2 from counting as inside /data/disc.
    return path == folder || path.startsWith(folder + u'/');
}

// An ultrasound number as d-characters: upper case, anything else as _.
QString dCharacters(const QString &text)
{
    // Upper case comes first, or small letters would turn into underscores: ab-12 becomes AB_12.
    QString out = text.toUpper();
    static const QRegularExpression other(u"[^A-Z0-9_]"_s);
    out.replace(other, u"_"_s);
    return out;
}

} // namespace

qint64 discMediumBytes(dicom::Medium medium)
{
    switch (medium) {
    case dicom::Medium::Cd: return 737'280'000;    // 360,000 sectors of 2,048 bytes: "700 MB"
    case dicom::Medium::Dvd: return 4'700'372'992; // single-layer DVD±R: "4.7 GB"
    case dicom::Medium::Bd: return 25'025'314'816; // single-layer BD-R: "25 GB"
    case dicom::Medium::Usb: break;
    }
    // Reached for Usb, which has no fixed size.
    return -1;
}

QString discVolumeId(const QDate &written, const QStringList &ultrasoundNumbers)
{
    QString id = u"ZDZ_"_s + written.toString(u"yyyyMMdd"_s);
    QStringList numbers;
    // Blank numbers are left out; when none remain, the name is the prefix and the date alone.
    for (const QString &number : ultrasoundNumbers)
        if (!number.trimmed().isEmpty())
            numbers.append(dCharacters(number.trimmed()));
    // Numbers of equal length sort as numbers; a longer one after.
    std::sort(numbers.begin(), numbers.end(),
              [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    // Only the lowest and highest number go into the name: 12, 9, 103 and 9 give _9_103. Without
    // this step a single number held by two patients would be named twice.
    numbers.removeDuplicates();
    if (!numbers.isEmpty())
        id += u'_' + numbers.first();
    if (numbers.size() > 1)
        id += u'_' + numbers.last();
    // Prefix and date take 12 characters and leave 20, so two numbers of 9 characters with their
    // underscores just fit; anything longer loses its end.
    return id.left(kVolumeIdCharacters);
}

QString perPatientIsoPath(const QString &isoPath, const QString &treeName)
{
    const QFileInfo file(isoPath);
    const QString suffix = file.suffix();
    // Only the last dot starts the suffix: discs.v2.iso with tree D7 becomes discs.v2_D7.iso, and
    // plain discs becomes discs_D7.
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    const QString name = base + u'_' + treeName + (suffix.isEmpty() ? QString() : u'.' + suffix);
    return QDir(file.absolutePath()).filePath(name);
}

void refuseIsoPath(const QString &isoPath, const QString &outFolder, const QString &backupSet)
{
    const QString iso = absoluteClean(isoPath);
    const QString out = absoluteClean(outFolder);
    const QString set = absoluteClean(backupSet);
    if (within(iso, out))
        throw Failure(u"光盘映像 %1 在光盘文件夹 %2 之中：映像会把自己也收进去，请写在文件夹之外。"_s.arg(
            QDir::toNativeSeparators(iso), QDir::toNativeSeparators(out)));
    if (within(iso, set))
        throw Failure(u"光盘映像 %1 在备份集 %2 之中：光盘不写入备份集。"_s.arg(QDir::toNativeSeparators(iso),
                                                                                QDir::toNativeSeparators(set)));
    // The parent has to exist already, as it is not created here. An ordinary file already at the
    // path is not refused; a folder is.
    const QString parent = QFileInfo(iso).absolutePath();
    if (!QFileInfo(parent).isDir())
        throw Failure(u"光盘映像的文件夹 %1 不存在。"_s.arg(QDir::toNativeSeparators(parent)));
    if (QFileInfo(iso).isDir())
        throw Failure(u"光盘映像 %1 是一个文件夹。"_s.arg(QDir::toNativeSeparators(iso)));
}

int writeDiscIso(const BatchContext &context, const QString &root, const QString &isoPath, dicom::Medium medium,
                 const QString &volumeId, const QString &hospital)
{
    qint64 bytes = discMediumBytes(medium);
    // For the tests, which cannot fill a real medium: a smaller one, in bytes; never a larger one.
    const qint64 tested = qgetenv("ZEDIREZOV_DISC_MEDIUM_BYTES").toLongLong();
    // An unset variable or one that is not a number reads as 0 and changes nothing. The -1 of Usb
    // stays, being the smaller.
    if (tested > 0)
        bytes = std::min(bytes, tested);
    const QString why = discimage::writeIsoImage(root, isoPath, volumeId, hospital, bytes);
    // An empty text means the image was written. Otherwise the caller turns ExitFailure into the
    // status of the whole disc, although its folder is complete.
    if (!why.isEmpty()) {
        writeError(context.err, why);
        writeLine(context.err, u"光盘文件夹已写好，未受影响：%1"_s.arg(QDir::toNativeSeparators(root)));
        return ExitFailure;
    }
    writeLine(context.err, u"ISO image: %1 bytes, volume %2"_s.arg(QFileInfo(isoPath).size()).arg(volumeId));
    writeLine(context.out, QDir::toNativeSeparators(QFileInfo(isoPath).absoluteFilePath()));
    return ExitOk;
}

} // namespace zedirezov::batch
