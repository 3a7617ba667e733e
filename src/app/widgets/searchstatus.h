#pragma once

#include <QLabel>

namespace zedirezov::data {
class Query;
}

namespace zedirezov::app {

/// The line under the search buttons that says a search is still reading the
/// table, and how many rows it has found so far; hidden once it is done.
class SearchStatus : public QLabel
{
    Q_OBJECT

public:
    explicit SearchStatus(const data::Query *query, QWidget *parent = nullptr);

    /// The text while `found` rows are listed and the scan goes on.
    static QString runningText(int found);

private:
    void follow();

    const data::Query *m_query;
};

} // namespace zedirezov::app
