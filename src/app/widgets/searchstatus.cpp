/*
 * Mirrors the state of a query in a label. Every connected signal leads to follow(), which asks
 * the query afresh for its state, so the order in which signals arrive does not matter.
 */
#include "app/widgets/searchstatus.h"

#include "data/query/query.h"

#include <QLocale>

namespace zedirezov::app {

SearchStatus::SearchStatus(const data::Query *query, QWidget *parent) : QLabel(parent), m_query(query)
{
    setObjectName(QStringLiteral("SearchStatus"));
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (auto signal :
         {&data::Query::opened, &data::Query::closed, &data::Query::rowsAppended, &data::Query::scanFinished})
        connect(query, signal, this, &SearchStatus::follow);
    connect(query, &data::Query::scanFailed, this, &SearchStatus::follow);
    // The query may already be scanning when the label is made, so the first state is read without
    // waiting for a signal.
    follow();
}

QString SearchStatus::runningText(int found)
{
    return QStringLiteral("正在查询…已找到 %1 条").arg(QLocale(QLocale::Chinese, QLocale::China).toString(found));
}

void SearchStatus::follow()
{
    const bool running = m_query->isScanning();
    if (running)
        setText(runningText(m_query->rowCount()));
    setVisible(running);
}

} // namespace zedirezov::app
