#include "media/widgets/cliplist.h"

#include "common/regularfile.h"
#include "media/mediafiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace zedirezov::mediawidgets {

ClipList::ClipList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(u"FilmLIst"_s);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(16, 16));
    QPalette look = palette();
    look.setColor(QPalette::Base, QColor(0xF1, 0xEE, 0xE4)); // the reference look
    setPalette(look);
    updateGrid();
    setFolder(QDir::currentPath());
}

void ClipList::setFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (absolute == m_folder)
        return;
    m_folder = absolute;
    clear();
    const QFileIconProvider icons;
    for (const QString &name : media::listClips(m_folder)) {
        auto *item = new QListWidgetItem(icons.icon(QFileInfo(QDir(m_folder).filePath(name))), name, this);
        item->setSizeHint(QSize(0, itemHeight));
    }
    setCurrentRow(-1);
    clearSelection();
}

QString ClipList::selectedClip() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return {};
    return QDir(m_folder).filePath(selected.first()->text());
}

void ClipList::playSelected()
{
    const QString path = selectedClip();
    if (path.isEmpty() || !files::isRegularFile(path))
        return; // nothing chosen, removed after the list was read, or no regular file
    // The desktop's opener gets a file URL, never a command line, so quotes,
    // ";" or "$(...)" in a name stay part of the name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void ClipList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    updateGrid();
}

// Two columns of the list's width, each entry 18 high.
void ClipList::updateGrid()
{
    setGridSize(QSize(std::max(1, viewport()->width() / 2), itemHeight));
}

} // namespace zedirezov::mediawidgets
