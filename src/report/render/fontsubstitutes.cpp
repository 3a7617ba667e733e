#include "report/render/preparedreport.h"

#include <QFont>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace zedirezov::report {

namespace {

// Hangul that a Latin face lacks (Arial is the Korean templates' usual font) is taken by
// fontconfig's first Korean face, WenQuanYi on Debian, a tenth wider than the Windows
// fallbacks (Gulim, Malgun Gothic): lines the designer fitted would wrap. Nanum comes first.
void preferNanumForHangul()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const char rule[] = R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><match target="pattern"><test name="lang" compare="contains"><string>ko</string></test>
<edit name="family" mode="prepend" binding="strong"><string>NanumGothic</string></edit></match></fontconfig>)";
        if (FcInit())
            FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8 *>(rule), FcFalse);
    });
}

void substitute(std::initializer_list<const char16_t *> names, const QStringList &faces)
{
    for (const char16_t *name : names)
        QFont::insertSubstitutions(QString::fromUtf16(name), faces);
}

} // namespace

void ensureFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, installFontSubstitutions);
}

void installFontSubstitutions()
{
    preferNanumForHangul();
    installFaceSubstitutions();
}

void installFaceSubstitutions()
{
    // Nothing on Debian knows the Windows names; fontconfig would give a Latin face. Each
    // name gets a face of its style, where one has a bold of its own that first (Noto CJK);
    // the faces of older installations follow. SimSun, NSimSun, SimHei and KaiTi set Latin
    // letters, digits and blanks at half the width of a Chinese character, so texts padded
    // with blanks line up: the Song face is therefore AR PL UMing, as wide, and not Noto
    // Serif CJK, whose blank is a quarter of the character and whose digits are a tenth
    // wider (padded columns of the Chinese templates moved by up to 52 pt, a line re-wrapped);
    // Noto Serif only draws what UMing lacks. Where a face has no bold, bold is drawn by
    // drawTextOnce(), as Windows makes up SimSun's.
    const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                           QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList monoHei{QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("WenQuanYi Zen Hei Mono"),
                              QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList hei{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList kai{QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
                          QStringLiteral("WenQuanYi Zen Hei Mono")};
    substitute({u"宋体", u"SimSun", u"新宋体", u"NSimSun", u"仿宋_GB2312", u"仿宋", u"FangSong"}, song);
    substitute({u"黑体", u"SimHei"}, monoHei);
    substitute({u"微软雅黑", u"Microsoft YaHei", u"幼圆", u"隶书"}, hei);
    substitute({u"楷体_GB2312", u"楷体", u"KaiTi"}, kai);
    // Faces with the Windows fonts' widths, so that texts wrap where the designer saw them wrap.
    substitute({u"Arial"}, {QStringLiteral("Liberation Sans")});
    substitute({u"Times New Roman"}, {QStringLiteral("Liberation Serif")});
    substitute({u"Courier New"}, {QStringLiteral("Liberation Mono")});
    const QStringList gothic{QStringLiteral("NanumGothic"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList gothicMono{QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")};
    const QStringList myeongjo{QStringLiteral("NanumMyeongjo"), QStringLiteral("NanumGothic")};
    substitute({u"굴림", u"Gulim", u"돋움", u"Dotum", u"맑은 고딕", u"Malgun Gothic"}, gothic);
    substitute({u"굴림체", u"GulimChe", u"돋움체", u"DotumChe"}, gothicMono);
    substitute({u"바탕", u"Batang", u"바탕체", u"BatangChe", u"궁서", u"Gungsuh"}, myeongjo);
}

} // namespace zedirezov::report
