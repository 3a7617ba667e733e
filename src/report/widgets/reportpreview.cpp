#include "report/widgets/reportpreview.h"

#include "report/render/preparedreport.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace zedirezov::report {

namespace {
constexpr int kGap = 10; // around and between the pages
}

class ReportPreview::Canvas : public QWidget
{
public:
    explicit Canvas(ReportPreview *preview)
        : QWidget(preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("PreviewCanvas"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const PreparedReport *report = m_preview->report();
        if (!report)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int page = 0; page < report->pageCount(); ++page) {
            const QRect where = m_preview->pageRect(page);
            if (!where.intersects(event->rect()))
                continue;
            p.fillRect(where.translated(3, 3), QColor(0, 0, 0, 60)); // a shadow under the paper
            p.fillRect(where, Qt::white);
            p.save();
            p.translate(where.topLeft());
            p.scale(m_preview->zoom(), m_preview->zoom());
            p.setClipRect(QRectF(QPointF(0, 0), report->pageSize(page)));
            report->paintPage(page, p);
            p.restore();
        }
    }

private:
    ReportPreview *m_preview;
};

ReportPreview::ReportPreview(QWidget *parent)
    : QScrollArea(parent), m_canvas(new Canvas(this))
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(m_canvas);
    setWidgetResizable(false);
    relayout();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(std::shared_ptr<const PreparedReport> report)
{
    m_report = std::move(report);
    relayout();
    verticalScrollBar()->setValue(0);
    m_canvas->update();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    relayout();
    m_canvas->update();
}

QRect ReportPreview::pageRect(int page) const
{
    int top = kGap;
    int widest = 0;
    if (m_report) {
        for (int i = 0; i < m_report->pageCount(); ++i)
            widest = qMax(widest, qRound(m_report->pageSize(i).width() * m_zoom));
        for (int i = 0; i < page; ++i)
            top += qRound(m_report->pageSize(i).height() * m_zoom) + kGap;
    }
    if (!m_report || page < 0 || page >= m_report->pageCount())
        return {};
    const QSize size = (m_report->pageSize(page) * m_zoom).toSize();
    return QRect(QPoint(kGap + (widest - size.width()) / 2, top), size);
}

void ReportPreview::relayout()
{
    if (!m_report || m_report->pageCount() == 0) {
        m_canvas->resize(0, 0);
        return;
    }
    const QRect last = pageRect(m_report->pageCount() - 1);
    int widest = 0;
    for (int i = 0; i < m_report->pageCount(); ++i)
        widest = qMax(widest, pageRect(i).width());
    m_canvas->resize(widest + 2 * kGap, last.bottom() + 1 + kGap);
}

} // namespace zedirezov::report
