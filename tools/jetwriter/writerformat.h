#pragma once

#include "data/jet/jetformat.h"

// The writer's Jet 4 choices on top of the format constants it shares with the reader.
namespace zedirezov::jetwriter::format {

using namespace jet::format;

constexpr int PageSize = PageSizeJet4;
constexpr int DataPageHeader = DataRowTableOffsetJet4; // bytes before the row offset table
constexpr int MaxRowLength = MaxRowLengthJet4;
constexpr int LvalChunk = LongValueChainChunkJet4;
constexpr int LvalRowMax = LongValueOneRowMaxJet4;
constexpr int InlineMapBytes = UsageMapInlineBitmapJet4;             // an inline map covers 512 pages
constexpr int MapRowLength = UsageMapRowLength;                      // 1 + 4 + 64, also 1 + 17 * 4
constexpr int PagesPerBitmapPage = pagesPerBitmapPage(PageSizeJet4); // 32,736
constexpr int MaxReferenceMapPages = 17;                             // one 69-byte reference row covers more than 2 GB
constexpr int DefaultInlineMemoLimit = 1024;
constexpr int MaxCompressedCharacters = 1024; // as Access and Jackcess compress
constexpr int MaxPasswordCharacters = HeaderPasswordLengthJet4 / 2;

// Catalog ids and flags as Access uses them
constexpr qint32 IdRoot = 0x0F000000;
constexpr qint32 IdTables = 0x0F000001;
constexpr qint32 IdDatabases = 0x0F000002;
constexpr qint32 IdRelationships = 0x0F000003;
constexpr qint32 IdMSysDb = 0x10000000;
constexpr qint32 SystemFlag = qint32(ObjectFlagSystem);

} // namespace zedirezov::jetwriter::format
