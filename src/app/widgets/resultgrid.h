#pragma once

#include <QList>
#include <QTableView>

namespace zedirezov::app {

/// The result grid: whole rows selected, nothing edited, a title row and an
/// indicator column. Its cells keep narrow margins, so that a 50-pixel column
/// holds a three-character name in the 15-pixel font; a title wider than its
/// column is elided and shows its full text as a tooltip. The widths and the
/// order the user gives the columns outlive every reset of the model (a
/// search, the opening of a patient); a new grid starts at the reference
/// widths of the model's WidthRole.
class ResultGrid : public QTableView
{
    Q_OBJECT

public:
    /// Pixels between a cell's edge and its text, on either side.
    static constexpr int cellMargin = 2;

    explicit ResultGrid(QWidget *parent = nullptr);
    ~ResultGrid() override;

    void setModel(QAbstractItemModel *model) override;

    /// The text of a cell as it is drawn: elided to the room its column leaves.
    QString shownText(const QModelIndex &index) const;
    /// The title of a column as it is drawn: elided to its width.
    QString shownTitle(int logicalColumn) const;
    /// The tooltip of a title: its full text when it is elided, else empty.
    QString titleToolTip(int logicalColumn) const;

signals:
    /// A double-click of the left button anywhere on the grid: a cell, the
    /// room below or beside the rows, a title or the indicator column; or
    /// Enter or Space on the grid, the keyboard's way to open the current row.
    void gridDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class CellDelegate;
    class TitleHeader;

    void rememberColumns();
    void restoreColumns();

    TitleHeader *m_titles;
    QList<int> m_widths; // per column of the model, as the user left them
    QList<int> m_order;  // the column shown at each place
};

} // namespace zedirezov::app
