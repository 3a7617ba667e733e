#pragma once

#include <QListWidget>

namespace zedirezov::mediawidgets {

/// The clip list "FilmLIst": the "*.avi" files of one folder in two columns
/// running down then across, each with the system's icon for its type. A
/// double-click starts nothing; only playSelected() does.
class ClipList : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int itemHeight = 18;

    /// Starts on the process's working folder.
    explicit ClipList(QWidget *parent = nullptr);

    /// Lists the clips of `folder` with nothing selected; the folder shown
    /// already keeps its entries and selection.
    void setFolder(const QString &folder);
    /// The folder listed, absolute, without a final separator (a root keeps it).
    QString folder() const { return m_folder; }

    /// The selected clip's full path, or empty text.
    QString selectedClip() const;

    /// Opens the selected clip, when its file still exists, with the system's
    /// default program for its type; otherwise does nothing.
    void playSelected();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateGrid();

    QString m_folder;
};

} // namespace zedirezov::mediawidgets
