// libFuzzer target: the input is an Autorun.inf, read as the workstation writes
// it, and the values the viewer asks for are looked up. Anything but a clean
// value or the default is a fault: a crash, a sanitizer report or a hang.

#include "app/core/profilefile.h"

#include <cstdint>

using namespace zedirezov::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProfileFile file = ProfileFile::fromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString fallback = QStringLiteral("-");
    for (const char16_t *key : {u"hostname", u"open", u"icon", u""}) {
        const QString value = file.value(u"AutoRun", key, fallback);
        if (value.size() > 4 * ProfileFile::kMaxValueBytes)
            __builtin_trap(); // a value is never longer than the cut
    }
    file.value(u"", u"hostname", fallback);
    return 0;
}
