#pragma once

// Format constants of Jet 3 and Jet 4 database files, shared by the reader
// and the project's writer. All integers in the file are little-endian.
// A "row pointer" is 32 bits: (page << 8) | row.

#include <QMetaType>
#include <QtGlobal>

#include <array>

namespace zedirezov::jet::format {

// ---- pages ---------------------------------------------------------------

inline constexpr int PageSizeJet3 = 2048;
inline constexpr int PageSizeJet4 = 4096;
/// Row pointers hold 24 bits of page number.
inline constexpr quint32 MaxPageNumber = 0x00FFFFFF;

enum PageType : quint8 {
    PageHeader = 0x00,   ///< page 0 only
    PageData = 0x01,     ///< table rows, long-value rows, usage-map rows
    PageTableDef = 0x02, ///< table definition (TDEF)
    PageIndexNode = 0x03,
    PageIndexLeaf = 0x04,
    PageUsageBitmap = 0x05, ///< bitmap page of a reference usage map
};

inline constexpr quint32 GlobalMapPage = 1;
inline constexpr quint32 CatalogTableDefPage = 2; ///< MSysObjects, never looked up

// ---- page 0: the database header ----------------------------------------

inline constexpr int HeaderMagicOffset = 0x00; ///< 00 01 00 00
inline constexpr std::array<quint8, 4> HeaderMagic{0x00, 0x01, 0x00, 0x00};
inline constexpr int HeaderEngineOffset = 0x04; ///< "Standard Jet DB\0"
inline constexpr char HeaderEngineName[] = "Standard Jet DB";
inline constexpr int HeaderEngineNameLength = 15;
inline constexpr int HeaderVersionOffset = 0x14;
inline constexpr quint8 VersionJet3 = 0x00;
inline constexpr quint8 VersionJet4 = 0x01; ///< 0x02 and up are the later (.accdb) formats

/// The region obscured with RC4 (key C7 DA 39 6B), keystream from its first byte.
inline constexpr int HeaderObscuredOffset = 0x18;
inline constexpr int HeaderObscuredLengthJet3 = 126;
inline constexpr int HeaderObscuredLengthJet4 = 128;
inline constexpr std::array<quint8, 4> HeaderRc4Key{0xC7, 0xDA, 0x39, 0x6B};
/// The RC4 keystream of HeaderRc4Key, so that no RC4 code is needed.
inline constexpr std::array<quint8, 128> HeaderKeystream{
    0xb5, 0x6f, 0x03, 0x62, 0x61, 0x08, 0xc2, 0x55, 0xeb, 0xa9, 0x67, 0x72, 0x43, 0x3f, 0x00, 0x9c, 0x7a, 0x9f, 0x90,
    0xff, 0x80, 0x9a, 0x31, 0xc5, 0x79, 0xba, 0xed, 0x30, 0xbc, 0xdf, 0xcc, 0x9d, 0x63, 0xd9, 0xe4, 0xc3, 0x7b, 0x42,
    0xfb, 0x8a, 0xbc, 0x4e, 0x86, 0xfb, 0xec, 0x37, 0x5d, 0x44, 0x9c, 0xfa, 0xc6, 0x5e, 0x28, 0xe6, 0x13, 0xb6, 0x8a,
    0x60, 0x54, 0x94, 0x7b, 0x36, 0xf5, 0x72, 0xdf, 0xb1, 0x77, 0xf4, 0x13, 0x43, 0xcf, 0xaf, 0xb1, 0x33, 0x34, 0x61,
    0x79, 0x5b, 0x92, 0xb5, 0x7c, 0x2a, 0x05, 0xf1, 0x7c, 0x99, 0x01, 0x1b, 0x98, 0xfd, 0x12, 0x4f, 0x4a, 0x94, 0x6c,
    0x3e, 0x60, 0x26, 0x5f, 0x95, 0xf8, 0xd0, 0x89, 0x24, 0x85, 0x67, 0xc6, 0x1f, 0x27, 0x44, 0xd2, 0xee, 0xcf, 0x65,
    0xed, 0xff, 0x07, 0xc7, 0x46, 0xa1, 0x78, 0x16, 0x0c, 0xed, 0xe9, 0x2d, 0x62, 0xd4,
};
/// The 24 plain bytes every Access-written header holds at 0x18.
inline constexpr std::array<quint8, 24> HeaderConstantBlock{
    0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
};
inline constexpr int HeaderSortOrderJet3Offset = 0x3A; ///< u16
inline constexpr int HeaderCodePageOffset = 0x3C;      ///< u16
inline constexpr int HeaderEncodingKeyOffset = 0x3E;   ///< u32; non-zero = pages RC4-encoded
inline constexpr int HeaderPasswordOffset = 0x42;
inline constexpr int HeaderPasswordLengthJet3 = 20;   ///< one byte per character, code page
inline constexpr int HeaderPasswordLengthJet4 = 40;   ///< UTF-16LE, masked with the creation day
inline constexpr int HeaderEngineBuildOffset = 0x6A;  ///< u32, Jet 4
inline constexpr int HeaderSortOrderOffset = 0x6E;    ///< u16 LCID, Jet 4
inline constexpr int HeaderSortVersionOffset = 0x71;  ///< u8, Jet 4
inline constexpr int HeaderCreationDateOffset = 0x72; ///< OLE date double, Jet 4
inline constexpr int HeaderTrailerOffset = 0x98;      ///< outside the obscured region
inline constexpr std::array<quint8, 8> HeaderTrailer{0x54, 0x06, 0x00, 0x00, 0x34, 0x2E, 0x30, 0x00};
inline constexpr quint16 DefaultCodePage = 1252;
inline constexpr quint16 DefaultSortOrder = 0x0409; ///< "General"
inline constexpr quint32 DefaultEngineBuild = 8618;

// ---- data pages (type 0x01) ---------------------------------------------

inline constexpr int DataFreeSpaceOffset = 2; ///< u16
inline constexpr int DataOwnerOffset = 4;     ///< u32: TDEF page, "LVAL", 0 on map pages
inline constexpr std::array<quint8, 4> LongValueOwner{'L', 'V', 'A', 'L'};
inline constexpr int DataRowCountOffsetJet3 = 8;
inline constexpr int DataRowCountOffsetJet4 = 12;
inline constexpr int DataRowTableOffsetJet3 = 10; ///< u16 per row
inline constexpr int DataRowTableOffsetJet4 = 14;
inline constexpr int MaxRowsPerPage = 255;
inline constexpr int MaxRowLengthJet4 = 4060;

// Flags in a row-offset entry: the low 13 bits are the row's start.
inline constexpr quint16 RowOffsetMask = 0x1FFF;
inline constexpr quint16 RowFlagPointer = 0x4000; ///< slot holds a row pointer to the moved row
inline constexpr quint16 RowFlagDeleted = 0x8000; ///< deleted, also set on a moved row's new copy

// ---- long values (memo, OLE) --------------------------------------------

inline constexpr int LongValueHeaderLength = 12; ///< u32 length+type, u32 row pointer, u32 0
inline constexpr quint32 LongValueLengthMask = 0x3FFFFFFF;
inline constexpr quint32 LongValueTypeMask = 0xC0000000;
inline constexpr quint32 LongValueInline = 0x80000000; ///< data follows the header
inline constexpr quint32 LongValueOneRow = 0x40000000; ///< one LVAL row
inline constexpr quint32 LongValueChain = 0x00000000;  ///< rows of u32 next pointer + data
inline constexpr int LongValueChainChunkJet4 = 4072;   ///< writer's payload per chained row
inline constexpr int LongValueOneRowMaxJet4 = 4076;    ///< writer's largest single LVAL row

// ---- table definitions (TDEF, type 0x02) --------------------------------

inline constexpr int TableDefNextPageOffset = 4;     ///< u32, 0 when none
inline constexpr int TableDefLengthOffset = 8;       ///< u32, whole stream, continuation headers excluded
inline constexpr int TableDefContinuationHeader = 8; ///< bytes before the stream goes on

inline constexpr quint32 StructureTag = 0x0659; ///< 1625, in Jet 4 definitions and columns
inline constexpr quint8 TableTypeUser = 0x4E;
inline constexpr quint8 TableTypeSystem = 0x53;

struct TableDefLayout
{
    int rowCount;
    int tableType;
    int maxColumns;
    int variableColumns;
    int columnCount;
    int logicalIndexCount;
    int realIndexCount;
    int ownedPagesMap;
    int freePagesMap;
    int firstBlock;     ///< where the real-index entries start
    int realIndexEntry; ///< bytes per real-index entry
    int columnEntry;    ///< bytes per column descriptor
    // Offsets inside a column descriptor.
    int colType;
    int colNumber;
    int colVarIndex;
    int colId;
    int colMisc; ///< NUMERIC precision and scale; Jet 3 sort order
    int colFlags;
    int colExtraFlags; ///< -1 when absent (Jet 3)
    int colFixedOffset;
    int colLength;
    int nameLengthSize; ///< 1 (Jet 3, code page) or 2 (Jet 4, UTF-16LE)
};

inline constexpr TableDefLayout TableDefJet3{
    12, 20, 21, 23, 25, 27, 31, 35, 39, 43, 8, 18, 0, 1, 3, 5, 11, 13, -1, 14, 16, 1,
};
inline constexpr TableDefLayout TableDefJet4{
    16, 40, 41, 43, 45, 47, 51, 55, 59, 63, 12, 25, 0, 5, 7, 9, 11, 15, 16, 21, 23, 2,
};

// Column flags (descriptor byte colFlags) and extra flags (colExtraFlags).
inline constexpr quint8 ColumnFlagFixed = 0x01;
inline constexpr quint8 ColumnFlagUpdatable = 0x02;
inline constexpr quint8 ColumnFlagAutoLong = 0x04;
inline constexpr quint8 ColumnFlagSystem = 0x10;
inline constexpr quint8 ColumnFlagAutoGuid = 0x40;
inline constexpr quint8 ColumnFlagHyperlink = 0x80;
inline constexpr quint8 ColumnExtraCompressed = 0x01;

/// Compressed Unicode text starts with these bytes, then one-byte mode; 00 toggles.
inline constexpr std::array<quint8, 2> CompressedTextMarker{0xFF, 0xFE};

// ---- column type codes --------------------------------------------------

enum ColumnCode : quint8 {
    CodeBoolean = 0x01,
    CodeByte = 0x02,
    CodeInteger = 0x03,
    CodeLongInteger = 0x04,
    CodeCurrency = 0x05,
    CodeSingle = 0x06,
    CodeDouble = 0x07,
    CodeDateTime = 0x08,
    CodeBinary = 0x09,
    CodeText = 0x0A,
    CodeOleObject = 0x0B,
    CodeMemo = 0x0C,
    CodeGuid = 0x0F,
    CodeNumeric = 0x10,
};

/// Bytes a fixed column takes in the row's fixed area (Boolean: none, it is the null bit).
constexpr int fixedLength(quint8 code)
{
    switch (code) {
    case CodeBoolean: return 0;
    case CodeByte: return 1;
    case CodeInteger: return 2;
    case CodeLongInteger: return 4;
    case CodeCurrency: return 8;
    case CodeSingle: return 4;
    case CodeDouble: return 8;
    case CodeDateTime: return 8;
    case CodeGuid: return 16;
    case CodeNumeric: return 17;
    default: return -1;
    }
}

// ---- usage maps ---------------------------------------------------------

inline constexpr quint8 UsageMapInline = 0x00;    ///< u32 first page, then the bitmap
inline constexpr quint8 UsageMapReference = 0x01; ///< u32 bitmap page numbers (type 0x05)
inline constexpr int UsageBitmapPageHeader = 4;   ///< 05 01 00 00
inline constexpr int UsageMapRowLength = 69;      ///< Jet 4 map rows written by Access
inline constexpr int UsageMapInlineBitmapJet4 = 64;
inline constexpr int UsageMapInlineBitmapJet3 = 128;

/// Pages one bitmap page of a reference map covers.
constexpr int pagesPerBitmapPage(int pageSize)
{
    return (pageSize - UsageBitmapPageHeader) * 8;
}

// ---- catalog (MSysObjects) ----------------------------------------------

inline constexpr qint16 ObjectTypeTable = 1;
inline constexpr quint32 ObjectTypeMask = 0x7F;
inline constexpr quint32 ObjectIdPageMask = 0x00FFFFFF; ///< a table's Id is its TDEF page
inline constexpr quint32 ObjectFlagSystem = 0x80000000;
inline constexpr quint32 ObjectFlagSystem2 = 0x00000002;

// ---- dates --------------------------------------------------------------

/// OLE automation dates count days from 1899-12-30; the fraction is the time of day.
inline constexpr int OleEpochYear = 1899, OleEpochMonth = 12, OleEpochDay = 30;

} // namespace zedirezov::jet::format

namespace zedirezov::jet {

/// Column types by their code in the table definition.
enum class ColumnType : quint8 {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,     ///< 16-bit
    LongInteger = 0x04, ///< 32-bit
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    OleObject = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
};

/// A currency value as Jet stores it: a signed count of ten-thousandths.
struct Currency
{
    qint64 tenThousandths = 0;
    friend bool operator==(Currency a, Currency b) { return a.tenThousandths == b.tenThousandths; }
};

} // namespace zedirezov::jet

Q_DECLARE_METATYPE(zedirezov::jet::Currency)
