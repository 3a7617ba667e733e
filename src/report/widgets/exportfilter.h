#pragma once

#include "report/export/reportexporter.h"

#include <QObject>
#include <QStringList>

class QProgressDialog;
class QWidget;

namespace zedirezov::report {

class PreparedReport;

/// One export filter of the report page. run() shows the filter's options
/// dialog (named after the filter), then the save dialog starting with the
/// filter's file name, then writes the pages with a progress window; an
/// existing file is replaced without asking. Cancelling either dialog or the
/// progress writes nothing; an error is shown in the engine's error box and
/// leaves no file.
class ExportFilter : public QObject
{
    Q_OBJECT

public:
    ExportFilter(ExportFormat format, const QString &name, QObject *parent = nullptr);

    ExportFormat format() const { return m_format; }

    /// The suggested base name before a run (made safe for a file name); the
    /// chosen full path after a confirmed save dialog.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

    /// The document's title and author (the suggested name and the hospital).
    void setDocumentInfo(const QString &title, const QString &author);

    /// Runs the dialogs and the export; the files written, none when the
    /// user cancelled or the export failed.
    QStringList run(const PreparedReport &report, int currentPage, QWidget *parent);

    /// The extensions a chosen name may end in for this format.
    QStringList extensions() const;
    /// The save dialog's name filter, e.g. "PDF 文件 (*.pdf)".
    QString nameFilter() const;
    /// The path with the format's extension added when it ends in none of its extensions.
    QString withExtension(const QString &path) const;

private:
    bool askOptions(const PreparedReport &report, int currentPage, QWidget *parent, ExportOptions *options);
    bool askTarget(QWidget *parent, QString *target);
    QString fittedToDisc(const QString &target) const;
    ExportResult write(const PreparedReport &report, const QString &target, const ExportOptions &options,
                       QWidget *parent);

    ExportFormat m_format;
    QString m_fileName;
    QString m_portableName; // the suggestion as FAT, exFAT, NTFS and Windows shares hold it
    QString m_title;
    QString m_author;
};

/// The engine's error box: captioned "错误", the error icon, one OK button and
/// "发生下列的错误:" above the text.
void showReportError(QWidget *parent, const QString &text);

/// Names, captions and shows the progress window of an export or a print (its cancel
/// button named "cancelButton"): window-modal,
/// shown at once at 0 and drawn before the job starts, and left open at its end until the
/// job closes it.
void showProgress(QProgressDialog &progress, const QString &name, const QString &caption);

/// Lets window messages run until a window just shown is on the screen (at most timeoutMs
/// when the window system never shows it), then draws it.
void waitUntilDrawn(QWidget &window, int timeoutMs = 2000);

} // namespace zedirezov::report
