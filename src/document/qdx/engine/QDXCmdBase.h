#pragma once
// The command messages the engine's documents, views and engine object hand each other (category 63).
#include "KwPlatformTypes.h"

constexpr int CMD_DOC_NEW = 101;
constexpr int CMD_PAGE_NEW = 103;
constexpr int CMD_DOC_END = 104;
constexpr int CMD_DOC_ACTIVE = 105;
constexpr int CMD_DOC_CLOSE = 106;
constexpr int CMD_PAGE_CHANGE = 107;
constexpr int CMD_PAGE_REQUEST = 108;
constexpr int CMD_ANNOT_ADD = 112;
constexpr int CMD_ANNOT_DELETE = 114;
constexpr int CMD_VIEW_LAYOUT = 115;
constexpr int CMD_VIEW_REDRAW = 116;
constexpr int CMD_STEP_NEXT = 117;
constexpr int CMD_ANNOT_FLAG = 118;
constexpr int kQDXCmdCategory = 63;

// The 8-byte page-change data: the page's animation step (-1 before the first), its next flag, three zeros.
struct QDXPageChangeData
{
    DWORD step;
    BYTE next;
    BYTE zero[3];
};
static_assert(sizeof(QDXPageChangeData) == 8, "page-change data is 8 bytes");

class CCmdBase
{
public:
    virtual ~CCmdBase() = default;
};

class CQDXCmdBase : public CCmdBase
{
public:
    CQDXCmdBase(int aCode, int aCategory) : code(aCode), category(aCategory) {}

    int code;
    int category;
    int handled = 0; // a receiver sets 1 to stop further dispatch
    int docId = 0;
    int pageNo = 0;
    void* object = nullptr; // the document, page, annotation record or page-change data, by code
    int value = 0;
    int reserved[2] = {0, 0};
};

class CQDXCmdTarget
{
public:
    virtual ~CQDXCmdTarget() = default;
    virtual void OnCmdMessage(CQDXCmdBase* aCmd) = 0;
    virtual void HandleCmdMessage(CQDXCmdBase* aCmd) = 0;
};
