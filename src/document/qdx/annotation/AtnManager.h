#pragma once
// The centre of the annotation module: the tools, the current one, the settings, and the way finished marks and
// erase and hover requests reach the host's event sink. User-interface thread only, inside message handling.
#include <vector>

#include "annotation/AtnInterfaces.h"
#include "annotation/AtnSetting.h"

class CAtnDrawingTool;

// One tool-bar entry as the host passes it: its image, its command (0 for a separator), state and style bytes.
struct AtnToolButton
{
    int image;
    int command;
    BYTE state;
    BYTE style;
};

constexpr HRESULT kAtnPointerError = HRESULT(0x80004003);
constexpr HRESULT kAtnNoInterface = HRESULT(0x80004002);
// Messages from the frame's annotation selector: the tool bar's buttons off and on.
constexpr UINT kAtnDisableTools = 1124;
constexpr UINT kAtnEnableTools = 1125;

class IAtnManager
{
public:
    virtual HRESULT QueryInterface(int aId, void** aOut) = 0;
    virtual void Release() = 0;
    virtual void SetUserWord(int aWord) = 0;
    virtual void SetEventSink(IAtnEventSink* aSink) = 0;
    virtual BOOL CreateSpeedBar(HWND aParent) = 0;
    virtual void DestroySpeedBar() = 0;
    virtual void Reserved6(int, int, int, int) = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual int AddToolButtons(const AtnToolButton* aButtons, int aCount, const int* aGroups, int aButtonWidth,
                               int aButtonHeight, int aImageWidth, int aImageHeight) = 0;
    virtual void RemoveToolButtons() = 0;
    virtual void DrawPendingText(HDC aDc) = 0;
    virtual int* GetSpeedBarSize(int aOut[2]) = 0;
    virtual LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                                  BOOL* aHandled) = 0;
    virtual ~IAtnManager() = default;

protected:
    IAtnManager() = default;
};

// The tool kind a tool-bar command selects; 0 for every other command.
BYTE AtnKindOfCommand(int aCommand);

class CAtnManager : public IAtnManager
{
public:
    CAtnManager();
    ~CAtnManager() override;
    CAtnManager(const CAtnManager&) = delete;
    CAtnManager& operator=(const CAtnManager&) = delete;

    HRESULT QueryInterface(int aId, void** aOut) override;
    void Release() override { delete this; }
    void SetUserWord(int aWord) override { m_nUserWord = aWord; }
    void SetEventSink(IAtnEventSink* aSink) override { m_pSink = aSink; }
    BOOL CreateSpeedBar(HWND aParent) override;
    void DestroySpeedBar() override {}
    void Reserved6(int, int, int, int) override {}
    void Reserved7() override {}
    void Reserved8() override {}
    int AddToolButtons(const AtnToolButton* aButtons, int aCount, const int* aGroups, int aButtonWidth,
                       int aButtonHeight, int aImageWidth, int aImageHeight) override;
    void RemoveToolButtons() override;
    void DrawPendingText(HDC aDc) override;
    int* GetSpeedBarSize(int aOut[2]) override;
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;

    void SelectTool(int aCommand);
    void DeselectTool();
    BYTE GetCurrentToolKind() const;
    void NotifyObjectCreated(IAtnObject* aObject);
    void RequestErase(POINT* aPoint, int aCommand);
    void NotifyHover(POINT* aPoint);
    const char* GetUserName();
    CAtnDrawingTool* CreateTool(int aCommand);

    CAtnSetting& GetSetting() { return m_setting; }
    CAtnDrawingTool* GetCurrentTool() const { return m_pCurrentTool; }
    const std::vector<CAtnDrawingTool*>& GetTools() const { return m_tools; }
    // The enable-button requests the tool bar would get for messages 1124 and 1125, counted.
    int GetEnableRequests() const { return m_nEnableRequests; }
    bool GetToolsEnabled() const { return m_bToolsEnabled; }

private:
    int m_nUserWord = 0;
    IAtnEventSink* m_pSink = nullptr;
    CAtnSetting m_setting;
    CAtnDrawingTool* m_pCurrentTool = nullptr;
    std::vector<CAtnDrawingTool*> m_tools;
    int m_nEnableRequests = 0;
    bool m_bToolsEnabled = true;
};

// Null when memory runs out.
CAtnManager* CreateAtnManager();
