#pragma once

#include <QTableView>

namespace zedirezov::app {

/// The result grid: whole rows selected, nothing edited, a title row and an
/// indicator column; the columns start at the reference widths of the model's
/// WidthRole.
class ResultGrid : public QTableView
{
    Q_OBJECT

public:
    explicit ResultGrid(QWidget *parent = nullptr);
    ~ResultGrid() override;

    void setModel(QAbstractItemModel *model) override;

signals:
    /// A double-click of the left button anywhere on the grid: a cell, the
    /// room below or beside the rows, a title or the indicator column.
    void gridDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void applyReferenceWidths();
};

} // namespace zedirezov::app
