#pragma once
// The drawing tools: each handles the window messages the manager forwards while it is the current tool, gives
// XOR or stroke feedback on the window's DC while the user drags or clicks, and builds the annotation object with
// its record at the end. User-interface thread only.
#include <vector>

#include "KwGdiTypes.h"
#include "KwUserTypes.h"

class CAtnManager;
class IAtnContext;
class IAtnObject;

class CAtnDrawingTool
{
public:
    CAtnDrawingTool(CAtnManager* aManager, int aKind) : m_pManager(aManager), m_nKind(aKind) {}
    virtual ~CAtnDrawingTool() = default;
    CAtnDrawingTool(const CAtnDrawingTool&) = delete;
    CAtnDrawingTool& operator=(const CAtnDrawingTool&) = delete;
    // Ends whatever the tool is doing.
    virtual void Cancel() {}
    virtual LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled);

    BYTE GetKind() const { return BYTE(m_nKind); }
    void SetCursor(HCURSOR aCursor) { m_hCursor = aCursor; }
    HCURSOR GetCursor() const { return m_hCursor; }
    bool SetToolCursor();

protected:
    // The cursor position in client points of the context's window.
    static POINT CursorPoint(IAtnContext* aContext);
    // Device to logical units of the DC.
    static POINT ToLogical(HDC aDc, POINT aPoint);

    CAtnManager* m_pManager;
    int m_nKind;
    HCURSOR m_hCursor = nullptr;
};

class CAtn2PointDrawingTool : public CAtnDrawingTool
{
public:
    CAtn2PointDrawingTool(CAtnManager* aManager, int aKind, int aObjectType, BYTE aRecordType, BYTE aArrows)
        : CAtnDrawingTool(aManager, aKind), m_nObjectType(aObjectType), m_nRecordType(aRecordType), m_nArrows(aArrows)
    {}
    ~CAtn2PointDrawingTool() override { Cancel(); }
    void Cancel() override;
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;
    virtual void DrawFeedback(HDC aDc) = 0;
    virtual IAtnObject* BuildObject();
    bool IsTracking() const { return m_bTracking != 0; }

protected:
    void Start(IAtnContext* aContext, POINT aClient);
    void Move(POINT aClient);
    void End();
    void Release();

    int32_t m_nStartX = 0, m_nStartY = 0, m_nEndX = 0, m_nEndY = 0;
    HDC m_hDC = nullptr;
    HWND m_hWnd = nullptr;
    BYTE m_bTracking = 0;
    IAtnContext* m_pContext = nullptr;

private:
    int m_nObjectType;
    BYTE m_nRecordType;
    BYTE m_nArrows;
};

class CAtnLineTool : public CAtn2PointDrawingTool
{
public:
    explicit CAtnLineTool(CAtnManager* aManager, int aKind = 1, int aObjectType = 2, BYTE aArrows = 0)
        : CAtn2PointDrawingTool(aManager, aKind, aObjectType, 64, aArrows)
    {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnSingleArrowLineTool : public CAtnLineTool
{
public:
    explicit CAtnSingleArrowLineTool(CAtnManager* aManager) : CAtnLineTool(aManager, 2, 3, 1) {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnDoubleArrowLineTool : public CAtnLineTool
{
public:
    explicit CAtnDoubleArrowLineTool(CAtnManager* aManager) : CAtnLineTool(aManager, 3, 4, 2) {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnRectangleTool : public CAtn2PointDrawingTool
{
public:
    explicit CAtnRectangleTool(CAtnManager* aManager, int aKind = 4, int aObjectType = 6, BYTE aRecord = 65)
        : CAtn2PointDrawingTool(aManager, aKind, aObjectType, aRecord, 0)
    {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnEllipseTool : public CAtnRectangleTool
{
public:
    explicit CAtnEllipseTool(CAtnManager* aManager) : CAtnRectangleTool(aManager, 5, 5, 66) {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnVCheckTool : public CAtn2PointDrawingTool
{
public:
    explicit CAtnVCheckTool(CAtnManager* aManager) : CAtn2PointDrawingTool(aManager, 6, 8, 67, 0) {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnXCheckTool : public CAtn2PointDrawingTool
{
public:
    explicit CAtnXCheckTool(CAtnManager* aManager) : CAtn2PointDrawingTool(aManager, 7, 9, 68, 0) {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnMultiPointDrawingTool : public CAtnDrawingTool
{
public:
    CAtnMultiPointDrawingTool(CAtnManager* aManager, int aKind, int aObjectType, BYTE aRecordType)
        : CAtnDrawingTool(aManager, aKind), m_nObjectType(aObjectType), m_nRecordType(aRecordType)
    {}
    ~CAtnMultiPointDrawingTool() override { Cancel(); }
    void Cancel() override;
    virtual void DrawFeedback(HDC aDc);
    virtual IAtnObject* BuildObject();
    const std::vector<POINT>& GetPoints() const { return m_points; }
    bool IsTracking() const { return m_bTracking != 0; }

protected:
    void Begin(IAtnContext* aContext, POINT aClient);
    // The newest segment, with a solid pen of the width and colour and the raster operation.
    void DrawNewest(HDC aDc, int aWidth, COLORREF aColor, int aRop);

    std::vector<POINT> m_points;
    HDC m_hDC = nullptr;
    HWND m_hWnd = nullptr;
    BYTE m_bTracking = 0;
    IAtnContext* m_pContext = nullptr;

private:
    int m_nObjectType;
    BYTE m_nRecordType;
};

class CAtnPolylineTool : public CAtnMultiPointDrawingTool
{
public:
    explicit CAtnPolylineTool(CAtnManager* aManager, int aKind = 8, int aObjectType = 10, BYTE aRecord = 69)
        : CAtnMultiPointDrawingTool(aManager, aKind, aObjectType, aRecord)
    {}
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;
    void DrawFeedback(HDC aDc) override;
};

class CAtnHilightTool : public CAtnPolylineTool
{
public:
    explicit CAtnHilightTool(CAtnManager* aManager) : CAtnPolylineTool(aManager, 9, 11, 70) {}
    void DrawFeedback(HDC aDc) override;
};

class CAtnPolygonTool : public CAtnMultiPointDrawingTool
{
public:
    explicit CAtnPolygonTool(CAtnManager* aManager) : CAtnMultiPointDrawingTool(aManager, 10, 7, 73) {}
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;
    // The rubber line from the last point to the cursor point, XOR.
    void DrawFeedback(HDC aDc) override;

private:
    int32_t m_nCursorX = 0, m_nCursorY = 0;
};

class CAtnPointerTool : public CAtnDrawingTool
{
public:
    explicit CAtnPointerTool(CAtnManager* aManager) : CAtnDrawingTool(aManager, 12) {}
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;
    IAtnObject* BuildObject();

private:
    int32_t m_nX = 0, m_nY = 0;
};

class CAtnObjectEraserTool : public CAtnDrawingTool
{
public:
    explicit CAtnObjectEraserTool(CAtnManager* aManager) : CAtnDrawingTool(aManager, 13) {}
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;
};
