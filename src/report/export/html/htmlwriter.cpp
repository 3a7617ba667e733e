/*
 * Writes a prepared report as one HTML document, with its pictures as files in a folder beside it.
 * writeHtmlFile gathers the document in a string; while HtmlPage writes a page, it asks
 * PictureFolder for picture links through a callback, and a picture not yet on file is written at
 * that moment. The callback returns only a link, so PictureFolder keeps its error and the page
 * loop asks for it after each page.
 */
#include "report/export/exportjob_p.h"

#include "htmlpage_p.h"
#include "htmlpaper_p.h"
#include "report/export/picturefiles_p.h"

#include "report/render/preparedreport.h"

#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QUrl>

namespace zedirezov::report {

namespace {

QString documentHead(const ExportOptions &options, const QString &paperRules)
{
    // One arg() call fills all three places in a single pass, so a title containing %3 stays as
    // typed. The paper rules come last because their print rules for body and .page override the
    // screen rules by order alone.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"generator\" content=\"zedirezov\">\n<meta name=\"author\" content=\"%1\">\n"
               "<title>%2</title>\n<style>\n"
               "body{margin:0;padding:8px;background:#d8d8d8}\n"
               ".page{position:relative;overflow:hidden;background:#fff;margin:0 0 8px 0;box-shadow:0 0 3px #888}\n"
               ".page div,.page img,.page svg{position:absolute;margin:0;padding:0;box-sizing:border-box;border:0}\n"
               ".page svg{overflow:visible}\n.c{overflow:hidden}\n"
               ".t{white-space:pre}\n.t p{margin:0;white-space:pre}\n"
               "%3</style>\n</head>\n<body>\n")
        .arg(HtmlPage::escaped(options.author), HtmlPage::escaped(options.title), paperRules);
}

// The document's pictures as files in the folder beside it, each written once.
class PictureFolder
{
public:
    PictureFolder(ExportJob &job) : m_job(job), m_pictures(job.options.jpegQuality)
    {
        const QFileInfo target(job.target);
        m_name = target.completeBaseName() + QStringLiteral("_files");
        m_folder = target.absolutePath() + u'/' + m_name;
    }

    QString link(const QImage &image, const QSizeF &printedPx)
    {
        if (!m_error.isEmpty())
            return {};
        const EncodedPicture picture = m_pictures.encoded(image, printedPx);
        // An empty entry means this picture number has no file yet; the name is stored only once
        // the bytes are written.
        QString &file = m_files[picture.number];
        if (file.isEmpty()) {
            const QString name = QStringLiteral("picture%1.%2").arg(picture.number).arg(picture.png ? u"png" : u"jpg");
            if (!m_job.files.makeFolder(m_folder, &m_error))
                return {};
            QIODevice *device = m_job.files.open(m_folder + u'/' + name, &m_error);
            if (!device || !m_job.files.write(device, picture.bytes, &m_error))
                return {};
            file = name;
        }
        // The folder is named after the target, so it needs encoding for a URL: "a b.html" gives
        // a%20b_files/picture1.png.
        return QString::fromLatin1(QUrl::toPercentEncoding(m_name)) + u'/' + file;
    }

    QString error() const { return m_error; }

private:
    ExportJob &m_job;
    PictureFiles m_pictures;
    QString m_name; // NAME_files
    QString m_folder;
    QHash<int, QString> m_files; // by picture number
    QString m_error;
};

} // namespace

WriteOutcome writeHtmlFile(ExportJob &job, QString *error)
{
    PictureFolder pictures(job);
    HtmlPage page([&](const QImage &image, const QSizeF &size) { return pictures.link(image, size); });
    const HtmlPaper paper = htmlPaper(job.report, job.pages);
    QString html = documentHead(job.options, paper.css);
    for (int i = 0; i < job.pages.size(); ++i) {
        html += page.write(job.report.pages[job.pages[i]], paper.pageClasses.value(i));
        if (!pictures.error().isEmpty()) {
            *error = pictures.error();
            return WriteOutcome::Failed;
        }
        if (!job.pageDone(i + 1))
            return WriteOutcome::Cancelled;
    }
    html += QStringLiteral("</body>\n</html>\n");
    // Opening a file closes the one opened before it, so the document waits until the pages have
    // written their pictures.
    QIODevice *file = job.files.open(job.target, error);
    if (!file)
        return WriteOutcome::Failed;
    return job.files.write(file, html.toUtf8(), error) ? WriteOutcome::Written : WriteOutcome::Failed;
}

} // namespace zedirezov::report
