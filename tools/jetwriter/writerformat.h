#pragma once

#include <QtGlobal>

// Jet 4 layout constants that only the writer needs (the reader's shared
// constants come from jetformat.h once it is there).
namespace zedirezov::jetwriter::format {

constexpr int PageSize = 4096;
constexpr int DataPageHeader = 14;       // bytes before a data page's row offset table
constexpr int MaxRowLength = 4060;       // the longest row Access accepts
constexpr int MaxRowsPerPage = 255;
constexpr int LvalChunk = 4072;          // payload bytes per row of a chained long value
constexpr int LvalRowMax = 4076;         // the largest single LVAL row
constexpr int InlineMapBytes = 64;       // bitmap bytes of an inline usage map (512 pages)
constexpr int MapRowLength = 69;         // 1 + 4 + 64, also 1 + 17 * 4
constexpr int PagesPerBitmapPage = (PageSize - 4) * 8; // 32,736 pages per 0x05 page
constexpr int MaxReferenceMapPages = 17;
constexpr int DefaultInlineMemoLimit = 1024;
constexpr int MaxCompressedCharacters = 1024;
constexpr int MaxPasswordCharacters = 20;
constexpr quint32 Magic1625 = 0x0659;    // in every table definition Access writes
constexpr int HeaderRegionStart = 0x18;  // RC4-obscured header region (Jet 4)
constexpr int HeaderRegionLength = 128;
constexpr int HeaderCodePage = 0x3C;
constexpr int HeaderEncodingKey = 0x3E;
constexpr int HeaderPassword = 0x42;
constexpr int HeaderEngineBuild = 0x6A;
constexpr int HeaderSortOrder = 0x6E;
constexpr int HeaderCreated = 0x72;
constexpr int HeaderTail = 0x98;
constexpr quint8 HeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};

// Catalog ids and flags as Access uses them
constexpr qint32 IdRoot = 0x0F000000;
constexpr qint32 IdTables = 0x0F000001;
constexpr qint32 IdDatabases = 0x0F000002;
constexpr qint32 IdRelationships = 0x0F000003;
constexpr qint32 IdMSysDb = 0x10000000;
constexpr qint32 SystemFlag = qint32(0x80000000u);

constexpr quint8 PageData = 0x01;
constexpr quint8 PageTableDefinition = 0x02;
constexpr quint8 PageUsageBitmap = 0x05;
constexpr quint8 TableTypeUser = 0x4E;
constexpr quint8 TableTypeSystem = 0x53;
constexpr quint8 LongValueInline = 0x80;
constexpr quint8 LongValueSingleRow = 0x40;
constexpr quint8 LongValueChain = 0x00;

} // namespace zedirezov::jetwriter::format
