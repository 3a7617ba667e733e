#include "app/widgets/resultgrid.h"

#include "data/resultmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace zedirezov::app {

namespace {

QRect textRect(const QRect &cell)
{
    return cell.adjusted(ResultGrid::cellMargin, 0, -ResultGrid::cellMargin, 0);
}

QString elided(const QStyleOptionViewItem &option, const QString &text)
{
    return option.fontMetrics.elidedText(text, option.textElideMode, textRect(option.rect).width());
}

} // namespace

// The style's item margins (three pixels a side in Fusion) left 43 of a
// 50-pixel column for its text: "杨秀英" showed as "杨…". The style still
// draws the background, the selection and the focus; the text is ours.
class ResultGrid::CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString shownText(QStyleOptionViewItem option, const QModelIndex &index) const
    {
        initStyleOption(&option, index);
        return elided(option, option.text);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override
    {
        QStyleOptionViewItem option(given);
        initStyleOption(&option, index);
        const QString text = elided(option, option.text);
        option.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect(option.rect), int(option.displayAlignment), text);
        painter->restore();
    }
};

// A title wider than its column is elided here: Qt 6.4's styles only clip
// it ("jianchadoc", 70 pixels in 50, showed as "anchad"). The room is the
// section's less a pixel a side, not the style's label, which would elide
// "性别" (30 pixels) in its 32. The tooltip gives the whole title.
class ResultGrid::TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) { setTextElideMode(Qt::ElideRight); }

    QString shownTitle(int logical) const
    {
        if (!model() || logical < 0 || logical >= count() || isSectionHidden(logical))
            return {};
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logical);
        return option.text;
    }

    QString toolTipFor(int logical) const
    {
        const QString shown = shownTitle(logical);
        const QString title = shown.isEmpty() ? QString() : model()->headerData(logical, orientation()).toString();
        return shown == title ? QString() : title;
    }

protected:
    // Measured in the header's own font: no title is ever drawn bold here (the
    // sections are not highlighted), and QHeaderView's measuring in bold loaded
    // a bold face of its own before the first paint and shaped every title in it
    // (0.7 ms of the window's 20 to that paint, measured).
    QSize sectionSizeFromContents(int logical) const override
    {
        ensurePolished();
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        option.section = logical;
        if (const QAbstractItemModel *titles = model()) // none while the window closes
            option.text = titles->headerData(logical, orientation(), Qt::DisplayRole).toString();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }

    void initStyleOptionForIndex(QStyleOptionHeader *option, int logical) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logical);
        const int room = sectionSize(logical) - 2;
        option->text = option->fontMetrics.elidedText(option->text, textElideMode(), room);
    }

    bool viewportEvent(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QHeaderView::viewportEvent(event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipFor(logicalIndexAt(help->pos()));
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
};

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent), m_titles(new TitleHeader(this))
{
    setHorizontalHeader(m_titles);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    m_titles->setSectionsClickable(true);
    m_titles->setSectionsMovable(true);
    m_titles->setSectionResizeMode(QHeaderView::Interactive);
    m_titles->setDefaultAlignment(Qt::AlignCenter);
    m_titles->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(19);
    verticalHeader()->setFixedWidth(11); // the indicator column
    connect(m_titles, &QHeaderView::sectionDoubleClicked, this, &ResultGrid::gridDoubleClicked);
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, &ResultGrid::gridDoubleClicked);
}

ResultGrid::~ResultGrid() = default;

// Every search and every opening of a patient resets the model, and a reset
// header forgets its sections: the user's widths and order are put back.
void ResultGrid::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    m_widths.clear();
    m_order.clear();
    QTableView::setModel(model);
    if (!model)
        return;
    restoreColumns();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ResultGrid::rememberColumns);
    connect(model, &QAbstractItemModel::modelReset, this, &ResultGrid::restoreColumns);
}

// A grid without columns (a search without a connection) keeps what it knew.
void ResultGrid::rememberColumns()
{
    const int count = m_titles->count();
    if (count == 0)
        return;
    m_widths.clear();
    m_order.clear();
    for (int c = 0; c < count; ++c) {
        m_widths << m_titles->sectionSize(c);
        m_order << m_titles->logicalIndex(c);
    }
}

// Columns the grid has not shown yet start at their reference widths.
void ResultGrid::restoreColumns()
{
    const int count = m_titles->count();
    if (count == 0)
        return;
    if (count != m_widths.size()) {
        m_widths.clear();
        m_order.clear();
        for (int c = 0; c < count; ++c)
            m_widths << model()->headerData(c, Qt::Horizontal, data::ResultModel::WidthRole).toInt();
    }
    for (int c = 0; c < count; ++c) {
        if (m_widths.at(c) > 0)
            m_titles->resizeSection(c, m_widths.at(c));
    }
    if (m_order.size() != count)
        return;
    for (int place = 0; place < count; ++place)
        m_titles->moveSection(m_titles->visualIndex(m_order.at(place)), place);
}

QString ResultGrid::shownText(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index); // without the grid line, as the cell is painted
    return static_cast<const CellDelegate *>(itemDelegate())->shownText(option, index);
}

QString ResultGrid::shownTitle(int logicalColumn) const
{
    return m_titles->shownTitle(logicalColumn);
}

QString ResultGrid::titleToolTip(int logicalColumn) const
{
    return m_titles->toolTipFor(logicalColumn);
}

// The grid's own handler runs wherever the grid is double-clicked, as on the
// workstation; a double-click on a cell also made that row current first.
void ResultGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit gridDoubleClicked();
}

void ResultGrid::keyPressEvent(QKeyEvent *event)
{
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (opens && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit gridDoubleClicked();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zedirezov::app
