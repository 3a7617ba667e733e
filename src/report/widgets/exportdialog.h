#pragma once

#include "report/export/reportexporter.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace zedirezov::report {

/// The options dialog of an export filter: the range of pages (all, the
/// current one, or a list such as 1,3-5) and the format's own options (the
/// resolution of TIFF, BMP and JPEG, the JPEG quality, TIFF compression).
/// A page list that is no range is told in a box and keeps the dialog open.
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    /// `currentPage` is 0-based; the dialog starts at "all pages".
    ExportDialog(ExportFormat format, int pageCount, int currentPage, QWidget *parent = nullptr);

    /// The pages and format options chosen; valid after the dialog was accepted.
    ExportOptions options() const { return m_options; }

    void accept() override;

    /// The caption of the dialog for a format, e.g. "导出为 PDF".
    static QString caption(ExportFormat format);

private:
    QWidget *createPageRange();
    QWidget *createFormatOptions();
    bool readPages(QString *error);

    ExportFormat m_format;
    int m_pageCount;
    int m_currentPage;
    ExportOptions m_options;
    QRadioButton *m_allPages = nullptr;
    QRadioButton *m_currentPageButton = nullptr;
    QRadioButton *m_pageList = nullptr;
    QLineEdit *m_pageListEdit = nullptr;
    QSpinBox *m_resolution = nullptr;
    QSpinBox *m_quality = nullptr;
    QCheckBox *m_compress = nullptr;
};

} // namespace zedirezov::report
