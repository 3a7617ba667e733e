#pragma once

#include <QString>

namespace zedirezov::testing {

/// Chinese findings text of the given length, with line breaks, as memos hold it.
inline QString chinese(int characters)
{
    static const QString base = QStringLiteral(
        "肝脏形态大小正常，包膜光滑，实质回声均匀。\r\n胆囊壁光滑，腔内未见异常回声。");
    QString out;
    while (out.size() < characters)
        out += base;
    return out.left(characters);
}

} // namespace zedirezov::testing
