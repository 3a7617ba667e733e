/*
 * Writes the disc's plain-text guide as a list of lines, joined and encoded at the very end. The
 * first block is filled in from the disc's data and its patients; the blocks on opening, folders
 * and departures are fixed text. The fixed blocks name files and folders that other code writes,
 * so a change of the disc's layout has to be repeated here.
 */
#include "disc/readmetext.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

namespace {

QString dateRange(const QList<DiscPatient> &patients)
{
    // Both stay invalid until the first dated patient sets them. Patients dated the 5th, not at
    // all and the 2nd give first = 2nd and last = 5th; the undated one is skipped. A single day is
    // shown once, not as a range.
    QDate first;
    QDate last;
    for (const DiscPatient &p : patients) {
        const QDate day = p.examined.date();
        if (!day.isValid())
            continue;
        first = first.isValid() ? std::min(first, day) : day;
        last = last.isValid() ? std::max(last, day) : day;
    }
    if (!first.isValid())
        return u"（无日期）"_s;
    const QString format = u"yyyy-MM-dd"_s;
    return first == last ? first.toString(format) : first.toString(format) + u" 至 "_s + last.toString(format);
}

QStringList whatItHolds(const DiscInfo &info, const QList<DiscPatient> &patients)
{
    QStringList lines;
    if (!info.title.isEmpty())
        lines << info.title << QString();
    // Just a lone patient is named; otherwise the line speaks of several and the count follows.
    const QString who = patients.size() == 1 ? patients.first().name : u"多位病人"_s;
    lines << u"超声检查光盘（DICOM 与网页）"_s << QString();
    lines << u"病人：%1（%2 位）"_s.arg(who).arg(patients.size());
    lines << u"检查：%1 次"_s.arg(info.studies);
    lines << u"机构：%1"_s.arg(info.hospital);
    lines << u"检查日期：%1"_s.arg(dateRange(patients));
    lines << u"介质：%1"_s.arg(info.medium);
    return lines;
}

QStringList howToOpen()
{
    return {
        u"打开方式"_s,
        u"- INDEX.HTM：用任何网页浏览器打开，无需安装，无需网络。可按姓名、超声号、"_s
        u"住院号、门诊号、医生、科室、检查部位以及检查所见和检查结论的文字查找病人。"_s,
        u"- DICOMDIR：用任何 DICOM 浏览器或 PACS 导入程序打开，包含全部 DICOM 影像与报告。"_s,
        u"- 本光盘不会自动运行任何程序（没有 autorun）。"_s,
    };
}

QStringList layout()
{
    return {
        u"目录"_s,
        u"- DICOMDIR 与 P*******/S*******/：DICOM 文件集（文件名无扩展名）。"_s,
        u"- INDEX.HTM 与 IHE_PDI/：网页（XHTML 页面与 JPEG 图片）。"_s,
        u"- WEBDATA/：网页以外的内容：报告的 PDF 文件、视频片段（D*******/V****.MP4，"_s
        u"H.264 编码，任何浏览器均可播放）、查找所用的脚本与数据、样式表。"_s,
    };
}

QStringList departures()
{
    return {
        u"与 IHE PDI 规范的不同之处"_s,
        u"- 页面的标记为格式良好的 XHTML，但以 .HTM 文件名由浏览器按 HTML 打开；"_s
        u"样式表放在 WEBDATA/ 中。"_s,
        u"- 查找病人需要浏览器运行脚本（WEBDATA/ 中的脚本文件）；关闭脚本时，"_s
        u"病人列表和每位病人的页面仍可通过链接打开。"_s,
        u"- 报告中的 PNG 图片放在 WEBDATA/ 中，而非 IHE_PDI/。"_s,
        u"- 视频片段为 MP4 文件，放在 WEBDATA/ 中；未能归档为 DICOM 或未能转换的片段"_s
        u"不在光盘上，病人页面列出它们并注明原因。"_s,
    };
}

} // namespace

QByteArray readmeText(const DiscInfo &info, const QList<DiscPatient> &patients)
{
    QStringList lines = whatItHolds(info, patients);
    // Each empty string becomes a blank line between two blocks.
    lines << QString() << howToOpen() << QString() << layout() << QString() << departures() << QString();
    lines << u"由 zedirezov-batch %1 于 %2 写入。"_s.arg(QStringLiteral(ZEDIREZOV_VERSION),
                                                         info.written.toString(u"yyyy-MM-dd HH:mm"_s));
    // join() puts line ends between the lines only, so the last one gets its own. The three bytes
    // in front are the UTF-8 byte order mark, added after the encoding.
    return "\xEF\xBB\xBF" + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

} // namespace zedirezov::disc
