#include "media/mediafiles.h"

#include "common/localpath.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zedirezov::media {

namespace {

// As a Windows disc lists them: case ignored, ties broken by the exact name so
// that the order never depends on the file system's.
void sortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

// Only regular files: a fifo or device named like a picture would block the
// reader, and Linux has no system attribute to stand for them.
QStringList matchingFiles(const QString &folder, const QString &pattern, QDir::Filters extra)
{
    QDir dir(folder);
    dir.setNameFilters({pattern});
    dir.setFilter(QDir::Files | QDir::NoDotAndDotDot | extra);
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    sortByName(names);
    return names;
}

// "c*.jpg" without regard to case, matched by hand: a pattern matcher takes only valid text.
bool isStillName(const QString &name)
{
    return name.size() >= 5 && name.startsWith(u'c', Qt::CaseInsensitive)
        && name.endsWith(u".jpg"_s, Qt::CaseInsensitive);
}

} // namespace

QStringList listStills(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // Listed by the names' bytes: a still whose name is not UTF-8 (copied from a disc
    // written in another code page) is shown and archived too. Hidden stills are shown.
    QStringList names = files::regularFileNames(folder);
    names.removeIf([](const QString &name) { return !isStillName(name); });
    sortByName(names);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : std::as_const(names))
        paths << folder + QDir::separator() + name;
    return paths;
}

QStringList listClips(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    return matchingFiles(folder, u"*.avi"_s, {});
}

QRect zoomPictureArea(int outerWidth, int outerHeight)
{
    int width = 0;
    int height = 0;
    if (3 * outerWidth <= 4 * outerHeight) {
        width = std::max(0, outerWidth - 20);
        height = width * 3 / 4;
    } else {
        height = std::max(0, outerHeight - 20);
        width = height * 4 / 3;
    }
    return QRect((outerWidth - width) / 2 - 5, (outerHeight - height) / 2 - 10, width, height);
}

} // namespace zedirezov::media
