#pragma once

#include <QScrollArea>

#include <memory>

namespace zedirezov::report {

class PreparedReport;

/// The embedded preview: the prepared pages one below the other, painted by
/// the report's own page renderer at the preview's zoom (1.0 = 100 %).
class ReportPreview : public QScrollArea
{
    Q_OBJECT

public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    /// Shows a prepared report from its first page; nullptr shows no page.
    void setReport(std::shared_ptr<const PreparedReport> report);
    const PreparedReport *report() const { return m_report.get(); }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    /// Where page `page` lies in the canvas at the current zoom.
    QRect pageRect(int page) const;

private:
    class Canvas;
    void relayout();

    std::shared_ptr<const PreparedReport> m_report;
    Canvas *m_canvas;
    double m_zoom = 1.0;
};

} // namespace zedirezov::report
