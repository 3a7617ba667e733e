/*
 * Puts together one patient's page from the patient's own texts and from the links and report
 * markup collected in PageParts. Each section is built as a string by its own function, and
 * patientPage() joins them between the shared start and end of a page. Texts of the patient pass
 * through html() here, while the report's style and body go in as markup, so they must already be
 * well-formed. Parts marked noprint leave the report as what gets printed.
 */
#include "disc/patientpage.h"

#include "disc/webtext.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

namespace {

QString detailsSection(const DiscPatient &p)
{
    // The lines sit in a pre element, so each line feed added below is a visible line break.
    QString section = u"<section class=\"details\"><h2>病人详细资料</h2>\n<pre id=\"details\">"_s;
    for (const QString &line : p.details)
        section += html(line) + u'\n';
    return section + u"</pre></section>\n"_s;
}

QString reportSection(const PageParts &parts)
{
    QString section = u"<section class=\"report\"><h2 class=\"noprint\">检查报告</h2>\n"_s;
    if (!parts.reportPdf.isEmpty())
        section += u"<p class=\"noprint\"><a id=\"pdf\" href=\"%1\">报告 PDF 文件</a></p>\n"_s.arg(parts.reportPdf);
    // The PDF and the report body are independent: a patient may have a PDF link above the note
    // that there is no report.
    if (parts.reportBody.isEmpty())
        section += u"<p>没有报告。</p>\n"_s;
    else
        section += u"<div id=\"report\" class=\"reportpages\">\n"_s + parts.reportBody + u"</div>\n"_s;
    return section + u"</section>\n"_s;
}

QString leftOutList(const QList<LeftOutFile> &files)
{
    if (files.isEmpty())
        return {};
    QString list = u"<ul>"_s;
    for (const LeftOutFile &file : files)
        list += u"<li class=\"leftout\">%1：未包含（%2）</li>"_s.arg(html(file.fileName), html(file.reason));
    return list + u"</ul>"_s;
}

QString stillsSection(const DiscPatient &p, const PageParts &parts)
{
    QString section = u"<section class=\"stills noprint\"><h2>图像（%1 幅）</h2>\n<div id=\"stills\">"_s.arg(
        parts.stills.size());
    for (const PageStill &still : parts.stills)
        section += u"<a class=\"still\" href=\"%1\"><img src=\"%2\" alt=\"图像\" /></a>"_s.arg(still.original,
                                                                                               still.thumbnail);
    return section + u"</div>"_s + leftOutList(p.leftOutStills) + u"</section>\n"_s;
}

// Each clip a <video> element, with a plain link to its MP4 for a browser
// that runs no scripts or plays it elsewhere.
QString clipsSection(const DiscPatient &p, const PageParts &parts)
{
    // Two sources of missing clips share one list: those left out of the DICOM part, then those
    // that failed to transcode. The heading counts just the playable ones, and the section is
    // dropped when there are neither.
    const QList<LeftOutFile> leftOut = p.leftOutClips + parts.clips.failed;
    if (parts.clips.shown.isEmpty() && leftOut.isEmpty())
        return {};
    QString section = u"<section class=\"clips noprint\"><h2>视频片段（%1 段）</h2>\n<div id=\"clips\">"_s.arg(
        parts.clips.shown.size());
    // %1 stands in the text twice, so one argument fills both the player's source and the link.
    // Both arguments go in with one arg() call, so a "%1" inside a file name is not taken for a
    // placeholder.
    for (const PageClip &clip : parts.clips.shown)
        section += u"<figure class=\"clip\"><video controls=\"controls\" preload=\"metadata\" src=\"%1\"></video>"
                   u"<figcaption><a href=\"%1\">%2（MP4 文件）</a></figcaption></figure>"_s.arg(clip.mp4,
                                                                                                html(clip.fileName));
    return section + u"</div>"_s + leftOutList(leftOut) + u"</section>\n"_s;
}

} // namespace

QString patientPage(const DiscInfo &info, const DiscPatient &patient, const PageParts &parts)
{
    // The page lies one folder below the disc's root, hence the "../" given to pageStart() and
    // pageEnd().
    QString page = pageStart(info, patient.name, u"../"_s);
    // Done while the page holds nothing but its start, so the replacement cannot touch patient or
    // report text added later. The report's rules end up last in the head and win over earlier
    // ones of equal weight.
    if (!parts.reportStyle.isEmpty())
        page.replace(u"</head>"_s, u"<style>\n"_s + parts.reportStyle + u"</style>\n</head>"_s);
    page += u"<p class=\"noprint\"><a id=\"back\" href=\"../INDEX.HTM\">← 返回病人列表</a></p>\n"_s;
    page += u"<h1 class=\"noprint\">%1 <span class=\"csid\">%2</span></h1>\n"_s.arg(html(patient.name),
                                                                                    html(patient.csid));
    page += u"<div class=\"noprint\">"_s + detailsSection(patient) + u"</div>"_s;
    page += reportSection(parts) + stillsSection(patient, parts) + clipsSection(patient, parts);
    return page + pageEnd(u"../"_s, {u"PAGE.JS"_s});
}

} // namespace zedirezov::disc
