/*
 * Builds the text pieces that the disc's XHTML pages are put together from, keeping no state
 * between calls. pageStart leaves the body element open and pageEnd closes it, so a page's content
 * goes between the two. The page title and the DiscInfo texts pass through html() here, while
 * toRoot and the script names go into attributes as they are and must need no escaping.
 */
#include "disc/webtext.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

namespace {

// XML 1.0 forbids most of these even as character references, and one would make a strict parser
// reject the page. A carriage return counts too, so CR LF comes out of html() as LF.
bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\n' && c != u'\t') || c == 0x7F || c == 0xFFFE || c == 0xFFFF;
}

} // namespace

QString html(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'&': out += u"&amp;"_s; break;
        case u'<': out += u"&lt;"_s; break;
        case u'>': out += u"&gt;"_s; break;
        case u'"': out += u"&quot;"_s; break;
        case u'\'': out += u"&#39;"_s; break;
        default:
            if (!isControl(c))
                out += qc;
        }
    }
    return out;
}

QString jsonString(const QString &text)
{
    QString out = u"\""_s;
    out.reserve(text.size() + 2);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'"' || c == u'\\')
            out += u'\\' + qc;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c < 0x20 || c == u'<' || c == u'>' || c == u'&' || c == 0x2028 || c == 0x2029)
            out += u"\\u%1"_s.arg(int(c), 4, 16, QChar(u'0'));
        else
            out += qc;
    }
    return out + u'"';
}

} // namespace zedirezov::disc

#include "disc/discpatient.h"

namespace zedirezov::disc {

QString pageStart(const DiscInfo &info, const QString &pageTitle, const QString &toRoot)
{
    QString page = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                   u"<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-CN\" xml:lang=\"zh-CN\">\n<head>\n"
                   u"<meta charset=\"UTF-8\" />\n"
                   u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"_s;
    page += u"<title>%1</title>\n"_s.arg(html(pageTitle + u" - "_s + info.hospital));
    page += u"<link rel=\"stylesheet\" href=\"%1WEBDATA/STYLE.CSS\" />\n</head>\n<body>\n"_s.arg(toRoot);
    page += u"<div class=\"banner\"><div class=\"hospital\">%1</div>"_s.arg(html(info.hospital));
    if (!info.title.isEmpty())
        page += u"<div class=\"title\">%1</div>"_s.arg(html(info.title));
    return page + u"</div>\n"_s;
}

QString pageEnd(const QString &toRoot, const QStringList &scripts)
{
    QString end;
    for (const QString &script : scripts)
        end += u"<script src=\"%1WEBDATA/%2\"></script>\n"_s.arg(toRoot, script);
    return end + u"</body>\n</html>\n"_s;
}

QString patientPageName(int index)
{
    return patientFolderName(index) + u".HTM"_s;
}

// Index 0 gives D0000001: eight characters, which with .HTM still fits an 8.3 name.
QString patientFolderName(int index)
{
    return u"D%1"_s.arg(index + 1, 7, 10, QChar(u'0'));
}

} // namespace zedirezov::disc
