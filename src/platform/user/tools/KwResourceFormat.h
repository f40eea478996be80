#pragma once
// The table of a resource module, as kwrc writes it and the window layer reads it (through the module's one
// exported function KwResourceModuleTable). Every number is little-endian; texts are UTF-16 with a 16-bit length
// before them (no NUL).
//   string: the text's UTF-16 units, nothing else.
//   bitmap, icon, cursor, data: the bytes of the file as written.
//   menu: u16 count, then per item u16 flags (KW_MENU_*), u16 id, text; a KW_MENU_POPUP item is followed by its own
//         count and items.
//   accelerators: u16 count, then per entry u8 flags (KW_ACCEL_*), u8 0, u16 key, u16 command.
//   dialog: u32 style, u32 ex-style, i16 x, y, cx, cy (dialog units), u16 font size (0: none), text caption,
//           text font face, u16 count, then per control u32 style, u32 ex-style, i16 x, y, cx, cy, u16 id,
//           text class, text title.
#include <cstdint>

#define KW_RESOURCE_MAGIC 0x5352574Bu // "KWRS"

// Kinds, with the numbers of Win32's RT_ kinds.
#define KW_RES_CURSOR 1u
#define KW_RES_BITMAP 2u
#define KW_RES_ICON 3u
#define KW_RES_MENU 4u
#define KW_RES_DIALOG 5u
#define KW_RES_STRING 6u // one string per entry here, not bundles of 16
#define KW_RES_ACCELERATORS 9u
#define KW_RES_DATA 10u

#define KW_MENU_GRAYED 0x0001u
#define KW_MENU_DISABLED 0x0002u
#define KW_MENU_CHECKED 0x0008u
#define KW_MENU_POPUP 0x0010u
#define KW_MENU_SEPARATOR 0x0800u
#define KW_MENU_DEFAULT 0x1000u

#define KW_ACCEL_VIRTKEY 0x01u
#define KW_ACCEL_SHIFT 0x04u
#define KW_ACCEL_CONTROL 0x08u
#define KW_ACCEL_ALT 0x10u

struct KwResourceEntry
{
    uint16_t m_Type;
    uint16_t m_Id;
    uint32_t m_Offset; // into m_Data
    uint32_t m_Size;
};

struct KwResourceTable
{
    uint32_t m_Magic;
    uint32_t m_Count;
    const KwResourceEntry* m_Entries;
    const unsigned char* m_Data;
    uint32_t m_DataSize;
};
