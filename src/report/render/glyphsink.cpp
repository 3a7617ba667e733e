/*
 * Keeps one current sink per thread; scopes must end in reverse order, as each restores what it
 * replaced.
 */
#include "report/render/glyphsink.h"

namespace zedirezov::report {

namespace {

thread_local GlyphSink *currentSink = nullptr;

} // namespace

GlyphSink *glyphSink()
{
    return currentSink;
}

GlyphSinkScope::GlyphSinkScope(GlyphSink *sink) : m_before(currentSink)
{
    currentSink = sink;
}

GlyphSinkScope::~GlyphSinkScope()
{
    currentSink = m_before;
}

} // namespace zedirezov::report
