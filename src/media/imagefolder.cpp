#include "media/imagefolder.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zedirezov::media {

QString reduceStoredImagePath(QStringView storedPath)
{
    // The text is decoded, so the trail byte of a GBK character is never a
    // backslash. A run of backslashes is one separator; a trailing one names
    // no extra level.
    const auto components = storedPath.split(u'\\', Qt::SkipEmptyParts);
    return components.isEmpty() ? QString() : components.back().toString();
}

bool isSingleFolderName(QStringView name)
{
    return !name.contains(u'/') && name != u"." && name != u"..";
}

QString imageRootPrompt()
{
    return u"请选择离线图像文件夹[病人图像]路径"_s;
}

void askImagesRoot(QString &root, const BackupSet &set, const ImageRootDialogs &dialogs)
{
    const QString chosen = dialogs.chooseFolder(imageRootPrompt(), set.parentFolder());
    if (!chosen.isEmpty())
        root = chosen;
    else
        dialogs.warnNothingChosen();
}

namespace {

// The patient folder inside `root`, found as Windows would on a disc: the
// name as it is, else the entry that matches without regard to case. The root
// is used unchanged, so a chosen root ending in a separator gives two.
QString joinPatientFolder(const QString &root, const QString &name)
{
    const QString exact = root + QDir::separator() + name;
    if (name.isEmpty() || QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return root + QDir::separator() + entry;
    }
    return exact;
}

// Both operations: reduction, root test, the question only when the root is
// missing, then the join. A name that is not one folder names nothing, so no
// path outside the images root is ever formed from a stored path.
QString resolve(const QString &storedPath, const BackupSet &set, const ImageRootDialogs &dialogs)
{
    const QString name = reduceStoredImagePath(storedPath);
    if (!isSingleFolderName(name))
        return {}; // no question either: no root would be used
    QString root = set.imagesRoot();
    if (!paths::folderExists(root))
        askImagesRoot(root, set, dialogs);
    return joinPatientFolder(root, name);
}

} // namespace

QString resolveImageFolder(const QString &storedPath, const BackupSet &set, const ImageRootDialogs &dialogs)
{
    if (storedPath.isEmpty())
        return {};
    return resolve(storedPath, set, dialogs);
}

QString resolveImageFolderWithoutDialog(const QString &storedPath, const BackupSet &set)
{
    const ImageRootDialogs refuse{[&set](const QString &, const QString &) -> QString {
                                      throw Failure(u"找不到离线图像文件夹：%1"_s.arg(set.imagesRoot()));
                                  },
                                  [] {}};
    return resolveImageFolder(storedPath, set, refuse);
}

std::optional<QString> imageFolderToShow(const QString &storedPath, const BackupSet &set,
                                         const ImageRootDialogs &dialogs)
{
    if (storedPath.isEmpty())
        return std::nullopt;
    return resolve(storedPath, set, dialogs);
}

} // namespace zedirezov::media
