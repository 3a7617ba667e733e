// libFuzzer target: the input is the RTF of a rich-text object, read into a
// text document. A damaged document gives what was read; a crash, a sanitizer
// report or a hang stops the run.

#include "report/rtf/rtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

using namespace zedirezov::report;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RtfReader reader;
    QTextDocument document;
    reader.read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &document);
    document.setTextWidth(300);
    document.size();
    return 0;
}
