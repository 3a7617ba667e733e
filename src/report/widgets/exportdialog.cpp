/*
 * Lets the user choose pages and format settings for one export and turns the state of the widgets
 * into an ExportOptions. The constructor builds the page group and, where the format has any, the
 * options group; controls a format lacks are not created, and their null pointers tell accept() to
 * leave them out. The choices are read when OK is pressed: readPages() goes first and can refuse,
 * which keeps the dialog open, then the format settings follow.
 */
#include "report/widgets/exportdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zedirezov::report {

namespace {

// Also decides whether there is an options box at all: the quality and compression controls sit
// inside that box, so a format that fails here gets none of them.
bool hasResolution(ExportFormat format)
{
    return format == ExportFormat::Tiff || format == ExportFormat::Bmp || format == ExportFormat::Jpeg;
}

// What the writers use when no resolution is given.
int defaultResolution(ExportFormat format)
{
    return format == ExportFormat::Tiff ? 200 : 96;
}

QString formatTitle(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf: return QStringLiteral("PDF");
    case ExportFormat::Tiff: return QStringLiteral("TIFF");
    case ExportFormat::Rtf: return QStringLiteral("RTF");
    case ExportFormat::Bmp: return QStringLiteral("BMP");
    case ExportFormat::Jpeg: return QStringLiteral("JPEG");
    case ExportFormat::Html: return QStringLiteral("HTML");
    }
    return {};
}

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

} // namespace

// The current page is held within 0 to pageCount - 1: 7 with 5 pages becomes 4. The inner qMax
// keeps the upper bound from falling to -1 for an empty report.
ExportDialog::ExportDialog(ExportFormat format, int pageCount, int currentPage, QWidget *parent)
    : QDialog(parent),
      m_format(format),
      m_pageCount(pageCount),
      m_currentPage(qBound(0, currentPage, qMax(0, pageCount - 1)))
{
    setWindowTitle(caption(format));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createPageRange());
    if (QWidget *options = createFormatOptions())
        layout->addWidget(options);
    auto *buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox");
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString ExportDialog::caption(ExportFormat format)
{
    return QStringLiteral("导出为 %1").arg(formatTitle(format));
}

QWidget *ExportDialog::createPageRange()
{
    auto *box = named(new QGroupBox(QStringLiteral("页码范围"), this), "pageRangeBox");
    auto *grid = new QGridLayout(box);
    m_allPages = named(new QRadioButton(QStringLiteral("全部(&A)"), box), "allPagesButton");
    m_currentPageButton = named(new QRadioButton(QStringLiteral("当前页(&C)"), box), "currentPageButton");
    m_pageList = named(new QRadioButton(QStringLiteral("页码(&G):"), box), "pageListButton");
    m_pageListEdit = named(new QLineEdit(box), "pageListEdit");
    // A placeholder is not part of text(), so an untouched field still reads as empty in
    // readPages().
    m_pageListEdit->setPlaceholderText(QStringLiteral("1,3-5"));
    auto *hint = named(new QLabel(QStringLiteral("用逗号分隔页码和页码范围，例如 1,3-5"), box), "pageListHint");
    auto *group = new QButtonGroup(box);
    for (QRadioButton *b : {m_allPages, m_currentPageButton, m_pageList})
        group->addButton(b);
    m_allPages->setChecked(true);
    // Typing a list chooses it, as a user expects.
    connect(m_pageListEdit, &QLineEdit::textEdited, m_pageList, [this] { m_pageList->setChecked(true); });
    grid->addWidget(m_allPages, 0, 0, 1, 2);
    grid->addWidget(m_currentPageButton, 1, 0, 1, 2);
    grid->addWidget(m_pageList, 2, 0);
    grid->addWidget(m_pageListEdit, 2, 1);
    grid->addWidget(hint, 3, 0, 1, 2);
    return box;
}

QWidget *ExportDialog::createFormatOptions()
{
    if (!hasResolution(m_format))
        return nullptr;
    auto *box = named(new QGroupBox(QStringLiteral("选项"), this), "formatOptionsBox");
    auto *form = new QFormLayout(box);
    m_resolution = named(new QSpinBox(box), "resolutionSpin");
    // The range has to come before the value: a spin box starts out with 0 to 99 and would cut
    // TIFF's 200 down to 99.
    m_resolution->setRange(24, 1200);
    m_resolution->setSuffix(QStringLiteral(" dpi"));
    m_resolution->setValue(defaultResolution(m_format));
    form->addRow(QStringLiteral("分辨率:"), m_resolution);
    if (m_format == ExportFormat::Jpeg) {
        m_quality = named(new QSpinBox(box), "qualitySpin");
        m_quality->setRange(1, 100);
        m_quality->setValue(ExportOptions().jpegQuality);
        form->addRow(QStringLiteral("JPEG 质量:"), m_quality);
    }
    if (m_format == ExportFormat::Tiff) {
        m_compress = named(new QCheckBox(QStringLiteral("压缩"), box), "compressBox");
        m_compress->setChecked(ExportOptions().compress);
        form->addRow(QString(), m_compress);
    }
    return box;
}

// Returns false when the page choice cannot be used. "All pages" has no branch of its own: it is
// the empty list left by clear(), which also drops pages from an earlier attempt.
bool ExportDialog::readPages(QString *error)
{
    m_options.pages.clear();
    if (m_currentPageButton->isChecked()) {
        m_options.pages = {m_currentPage};
    } else if (m_pageList->isChecked()) {
        if (m_pageListEdit->text().trimmed().isEmpty()) {
            *error = QStringLiteral("请输入要导出的页码，例如: 1,3-5");
            return false;
        }
        m_options.pages = parsePageRange(m_pageListEdit->text(), m_pageCount, error);
        // An empty list must not get through here, since it would stand for all pages.
        if (m_options.pages.isEmpty())
            return false;
    }
    return true;
}

void ExportDialog::accept()
{
    QString error;
    if (!readPages(&error)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), error, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("PageRangeError"));
        box.exec();
        // Only the page list can be refused, so the focus goes back to it with the text selected,
        // ready to be typed over.
        m_pageListEdit->setFocus();
        m_pageListEdit->selectAll();
        return;
    }
    // PDF, RTF and HTML have no spin box and get 0; an absent quality or compression control
    // leaves the default in m_options.
    m_options.dpi = m_resolution ? m_resolution->value() : 0;
    if (m_quality)
        m_options.jpegQuality = m_quality->value();
    if (m_compress)
        m_options.compress = m_compress->isChecked();
    // Comes last because it ends exec() with Accepted, after which the caller reads options().
    QDialog::accept();
}

} // namespace zedirezov::report
