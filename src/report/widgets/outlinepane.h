#pragma once

#include <QTreeWidget>

namespace zedirezov::report {

class PreparedReport;

/// The preview's outline: an entry for each page that moves the preview to it.
class OutlinePane : public QTreeWidget
{
    Q_OBJECT

public:
    explicit OutlinePane(QWidget *parent = nullptr);

    void setReport(const PreparedReport *report);
    /// Marks the entry of the current page.
    void setCurrentPage(int page);

signals:
    void pageChosen(int page);
};

} // namespace zedirezov::report
