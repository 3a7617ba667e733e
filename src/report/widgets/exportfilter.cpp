#include "report/widgets/exportfilter.h"

#include "common/mounttable.h"
#include "report/export/filenames.h"
#include "report/render/preparedreport.h"
#include "report/widgets/exportdialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace zedirezov::report {

namespace {

// The save dialog reads names in double quotes as a list of files ("a" "b"),
// each in the dialog's own folder: a quote in the suggested name would send
// the file out of the folder the user chose.
QString nameForSaveDialog(QString name)
{
    return name.replace(u'"', u'_');
}

} // namespace

ExportFilter::ExportFilter(ExportFormat format, const QString &name, QObject *parent)
    : QObject(parent), m_format(format)
{
    setObjectName(name);
}

void ExportFilter::setFileName(const QString &fileName)
{
    m_fileName = nameForSaveDialog(safeFileBaseName(fileName));
    m_portableName = nameForSaveDialog(safeFileBaseName(fileName, NameRule::Portable));
}

void ExportFilter::setDocumentInfo(const QString &title, const QString &author)
{
    m_title = title;
    m_author = author;
}

QStringList ExportFilter::extensions() const
{
    switch (m_format) {
    case ExportFormat::Tiff: return {QStringLiteral("tif"), QStringLiteral("tiff")};
    case ExportFormat::Jpeg: return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    case ExportFormat::Html: return {QStringLiteral("html"), QStringLiteral("htm")};
    default: return {formatExtension(m_format)};
    }
}

QString ExportFilter::nameFilter() const
{
    // Indexed by the value of m_format, so the entries must stand in the order of the ExportFormat
    // enumerators, and a new format needs an entry here or the read runs past the array.
    static const char *const kinds[] = {"PDF 文件", "TIFF 图像", "RTF 文档", "BMP 图像", "JPEG 图像", "HTML 文件"};
    const QString kind = QString::fromUtf8(kinds[int(m_format)]);
    // TIFF, for example, gives "TIFF 图像 (*.tif *.tiff)".
    return QStringLiteral("%1 (*.%2)").arg(kind, extensions().join(QStringLiteral(" *.")));
}

// The suffix is what follows the last dot, compared without regard to case: "scan.TIFF" stays as
// it is for TIFF, while "report.v2" counts as having a foreign suffix and gets the format's
// extension appended. Applying it twice changes nothing more.
QString ExportFilter::withExtension(const QString &path) const
{
    const QString suffix = QFileInfo(path).suffix();
    for (const QString &extension : extensions()) {
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
            return path;
    }
    return path + u'.' + formatExtension(m_format);
}

QStringList ExportFilter::run(const PreparedReport &report, int currentPage, QWidget *parent)
{
    ExportOptions options;
    QString target;
    if (!askOptions(report, currentPage, parent, &options) || !askTarget(parent, &target))
        return {};
    // Set before writing, so the path is kept even when the export fails. The next run then starts
    // from it unless setFileName() is called in between.
    m_fileName = target; // a confirmed save dialog leaves the chosen path in the filter
    const ExportResult result = write(report, target, options, parent);
    // A result that is not ok but carries no error text ends quietly: no box, and an empty list.
    if (!result.error.isEmpty())
        showReportError(parent, result.error);
    return result.ok() ? result.files : QStringList();
}

bool ExportFilter::askOptions(const PreparedReport &report, int currentPage, QWidget *parent, ExportOptions *options)
{
    ExportDialog dialog(m_format, report.pageCount(), currentPage, parent);
    dialog.setObjectName(objectName());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *options = dialog.options();
    options->title = m_title;
    options->author = m_author;
    return true;
}

// No start folder of its own; the name starts as suggested, with the extension.
bool ExportFilter::askTarget(QWidget *parent, QString *target)
{
    QFileDialog dialog(parent, QStringLiteral("保存为"));
    dialog.setObjectName(QStringLiteral("ExportSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter());
    dialog.setDefaultSuffix(formatExtension(m_format));
    dialog.selectFile(withExtension(m_fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *target = fittedToDisc(withExtension(dialog.selectedFiles().constFirst()));
    return true;
}

// The suggested name is kept as it is (a time 8:18:17), but where the chosen folder's disc
// cannot hold it (FAT, exFAT, NTFS, a Windows share), the same name in the form those hold.
QString ExportFilter::fittedToDisc(const QString &target) const
{
    const QFileInfo chosen(target);
    if (chosen.fileName() != withExtension(QFileInfo(m_fileName).fileName())
        || !files::holdsOnlyPortableNames(chosen.absolutePath()))
        return target;
    return chosen.absolutePath() + u'/' + withExtension(m_portableName);
}

ExportResult ExportFilter::write(const PreparedReport &report, const QString &target, const ExportOptions &options,
                                 QWidget *parent)
{
    const int total = options.pages.isEmpty() ? report.pageCount() : int(options.pages.size());
    QProgressDialog progress(QString(), QStringLiteral("取消"), 0, total, parent);
    // Pending events run after each page, the progress window's cancel button among them.
    auto label = [&progress](int done, int all) {
        progress.setLabelText(QStringLiteral("正在导出第 %1 页，共 %2 页").arg(qMin(done + 1, all)).arg(all));
    };
    label(0, total);
    showProgress(progress, QStringLiteral("ExportProgress"), ExportDialog::caption(m_format));
    auto step = [&progress, &label](int done, int all) {
        label(done, all);
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    // A cancel pressed while the last page was finished still leaves nothing.
    auto confirm = [&progress] {
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    return exportReport(report, m_format, target, options, step, confirm);
}

void showReportError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QStringLiteral("发生下列的错误:\n") + text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ReportErrorBox"));
    box.exec();
}

void showProgress(QProgressDialog &progress, const QString &name, const QString &caption)
{
    progress.setObjectName(name);
    if (auto *cancel = progress.findChild<QPushButton *>())
        cancel->setObjectName(QStringLiteral("cancelButton"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    progress.show();
    waitUntilDrawn(progress);
}

void waitUntilDrawn(QWidget &window, int timeoutMs)
{
    // A window manager frames a new window before the X server maps and exposes it; the first
    // page must not start before that, or the window stays blank while the page is written.
    QTimer wake; // the wait below returns at least this often
    wake.start(10);
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    QCoreApplication::processEvents(); // what the exposure and the painting queued
}

} // namespace zedirezov::report
