/*
 * Writes the whole web part of a disc: clips, style sheet, scripts, data, one page per patient,
 * the list and the README. The patients are sorted once at the start, and from then on the
 * position in that list is the patient's identity: folder names, page names, list links and clip
 * results all derive from it. A patient's stills, report pictures and PDF are written before the
 * page, because writing them yields the links the page needs.
 */
#include "disc/webcontent.h"

#include "common/failure.h"
#include "disc/discfiles.h"
#include "disc/listpage.h"
#include "disc/patientpage.h"
#include "disc/readmetext.h"
#include "disc/webclips.h"
#include "disc/webassets.h"
#include "disc/webtext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

namespace {

constexpr int thumbnailWidth = 160;
constexpr int thumbnailHeight = 120;

// Taken by value because QBuffer wants a byte array it could modify. An empty result means the
// picture did not decode or could not be encoded.
QByteArray thumbnailOf(QByteArray original)
{
    QBuffer source(&original);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Asking the reader for the small size can spare decoding the full picture. The ratio is kept
    // inside 160 by 120: 640 by 320 becomes 160 by 80. If the size is not known beforehand, the
    // picture is read at full size.
    if (size.isValid())
        reader.setScaledSize(size.scaled(thumbnailWidth, thumbnailHeight, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85);
    return bytes;
}

// The stills: the original bytes beside a thumbnail; one that does not
// decode is its own thumbnail, so that the browser shows what it can.
QList<PageStill> writeStills(const QDir &pdi, const QString &folder, const QStringList &stills)
{
    QList<PageStill> out;
    for (qsizetype i = 0; i < stills.size(); ++i) {
        const QString original = u"%1/I%2.JPG"_s.arg(folder).arg(int(i + 1), 4, 10, QChar(u'0'));
        const QString thumbnail = u"%1/T%2.JPG"_s.arg(folder).arg(int(i + 1), 4, 10, QChar(u'0'));
        // The copy returns the bytes it wrote, so the thumbnail is made without reading the source
        // again.
        const QByteArray small = thumbnailOf(copyDiscFile(stills.at(i), pdi.filePath(original)));
        if (small.isEmpty()) {
            out.append({original, original});
            continue;
        }
        writeDiscFile(pdi.filePath(thumbnail), small);
        out.append({thumbnail, original});
    }
    return out;
}

// The text after the first from and before the next to: for "x[yz]" with "[" and "]", start is 1,
// end is 4, and mid(2, 2) gives "yz". Empty when either marker is missing.
QString between(const QString &text, const QString &from, const QString &to)
{
    const qsizetype start = text.indexOf(from);
    const qsizetype end = start < 0 ? -1 : text.indexOf(to, start + from.size());
    return end < 0 ? QString() : text.mid(start + from.size(), end - start - from.size());
}

// The report export's pages on the patient's page: its pictures copied onto
// the disc under Level 1 names (JPEG beside the page, others in WEBDATA/).
void takeReport(const QString &reportHtml, const QString &root, const QString &folder, PageParts &parts)
{
    QFile file(reportHtml);
    // Returning here leaves the report fields empty, which the page shows as having no report.
    if (reportHtml.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QString document = QString::fromUtf8(file.readAll());
    static const QRegularExpression bodyRule(u"^body\\{[^\\n]*\\n"_s, QRegularExpression::MultilineOption);
    parts.reportStyle = between(document, u"<style>\n"_s, u"</style>"_s);
    // The export's own one-line body rule would otherwise restyle the whole patient page, not just
    // the report.
    parts.reportStyle.remove(bodyRule);
    QString body = between(document, u"<body>\n"_s, u"</body>"_s);
    static const QRegularExpression source(u"src=\"([^\"]+)\""_s);
    const QDir from = QFileInfo(reportHtml).absoluteDir();
    QString out;
    qsizetype last = 0;
    int n = 0;
    // Copies the text between matches unchanged and rewrites each src. The output is built apart
    // from body because the match positions refer to the unmodified text.
    for (const QRegularExpressionMatch &m : source.globalMatch(body)) {
        const QString picture = from.filePath(QUrl::fromPercentEncoding(m.captured(1).toUtf8()));
        const bool jpeg = picture.endsWith(u".jpg"_s, Qt::CaseInsensitive);
        // One counter serves both kinds, so a JPEG and a PNG give R0001.JPG and R0002.PNG.
        const QString name = u"%1/R%2.%3"_s.arg(folder).arg(++n, 4, 10, QChar(u'0')).arg(jpeg ? u"JPG"_s : u"PNG"_s);
        copyDiscFile(picture, QDir(root).filePath((jpeg ? u"IHE_PDI/"_s : u"WEBDATA/"_s) + name));
        // The page lies in IHE_PDI/, so a JPEG needs only its folder and name, while WEBDATA/ is
        // reached through the parent.
        out += body.mid(last, m.capturedStart() - last) + u"src=\"%1\""_s.arg(jpeg ? name : u"../WEBDATA/"_s + name);
        last = m.capturedEnd();
    }
    // The export writes HTML void elements unclosed; the page is XHTML.
    static const QRegularExpression openImg(u"(<img [^>]*[^/])>"_s);
    // The text after the last picture, or the whole body when there is none. The pattern wants a
    // character other than "/" before the closing bracket, so images already closed are left
    // alone.
    parts.reportBody = out + body.mid(last);
    parts.reportBody.replace(openImg, u"\\1 />"_s);
}

void writePatient(const QString &root, const DiscInfo &info, const DiscPatient &p, int index, const WebClips &clips)
{
    const QDir pdi(QDir(root).filePath(u"IHE_PDI"_s));
    const QString folder = patientFolderName(index);
    PageParts parts;
    parts.clips = clips;
    parts.stills = writeStills(pdi, folder, p.stills);
    takeReport(p.reportHtml, root, folder, parts);
    if (!p.reportPdf.isEmpty()) {
        writeDiscFile(QDir(root).filePath(u"WEBDATA/%1.PDF"_s.arg(folder)), p.reportPdf);
        parts.reportPdf = u"../WEBDATA/%1.PDF"_s.arg(folder);
    }
    writeDiscFile(pdi.filePath(patientPageName(index)), patientPage(info, p, parts).toUtf8());
}

} // namespace

void sortNewestFirst(QList<DiscPatient> &patients)
{
    // Undated examinations go after all dated ones. Being stable, the sort keeps the given order
    // of patients with the same time.
    std::stable_sort(patients.begin(), patients.end(), [](const DiscPatient &a, const DiscPatient &b) {
        if (a.examined.isValid() != b.examined.isValid())
            return a.examined.isValid();
        return a.examined > b.examined;
    });
}

QStringList writeWebContent(const QString &root, const DiscInfo &info, QList<DiscPatient> patients)
{
    // Must come before anything is written: clips, data, pages and list each number the patients
    // from this order. The list is a copy, so the caller's order stays as it was.
    sortNewestFirst(patients);
    QStringList warnings;
    // The clips of all patients are done first, since each page needs to know which of its clips
    // can be played.
    const QList<WebClips> clips = writeClips(root, patients, warnings);
    const QDir dir(root);
    writeDiscFile(dir.filePath(u"WEBDATA/STYLE.CSS"_s), styleSheet().toUtf8());
    writeDiscFile(dir.filePath(u"WEBDATA/SCRIPT.JS"_s), listScript().toUtf8());
    writeDiscFile(dir.filePath(u"WEBDATA/PAGE.JS"_s), pageScript().toUtf8());
    writeDiscFile(dir.filePath(u"WEBDATA/DATA.JS"_s), listData(patients).toUtf8());
    for (qsizetype i = 0; i < patients.size(); ++i)
        writePatient(root, info, patients.at(i), int(i), clips.at(i));
    writeDiscFile(dir.filePath(u"INDEX.HTM"_s), listPage(info, patients).toUtf8());
    writeDiscFile(dir.filePath(u"README.TXT"_s), readmeText(info, patients));
    return warnings;
}

} // namespace zedirezov::disc
