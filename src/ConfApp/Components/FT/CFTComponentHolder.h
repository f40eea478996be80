#pragma once
// Owns the file transfer component for its main window: makes it and starts its pumps, stops them and deletes it,
// and stands between the user and the engine: the New Share dialog and its checks before a file is offered, the
// save picker and its checks before an offer is accepted. Thread: the user-interface thread.
#include <memory>
#include <string>

#include "CFTComponent.h"

class CFTContainer;

class CFTComponentHolder
{
public:
    CFTComponentHolder();
    ~CFTComponentHolder();
    CFTComponentHolder(const CFTComponentHolder&) = delete;
    CFTComponentHolder& operator=(const CFTComponentHolder&) = delete;

    // aWindow owns the dialogs and messages (the active window without one).
    void SetWindow(CFTContainer* aContainer, HWND aWindow = nullptr);
    void ClearWindow();
    IComponentBase* GetComponentBase();
    CFTComponent* Component() { return m_component.get(); }
    // 10002 without a component, else 0 (the component's answer is not used).
    int CancelDownload(DWORD aFileHandle);
    int CancelShareByPath(const std::u16string& aPath);
    // The New Share dialog, then ShareFile with what it gave: 0, 10002 (cancelled, unreadable or empty), 10007
    // (too large) or 10012 (shared already).
    int ShareNewFile(std::u16string& aPath, std::u16string& aDescription);
    // The checks of a share and the offer itself.
    int ShareFile(const std::u16string& aPath, const std::u16string& aDescription);
    // The save picker with the proposed name, then AcceptInto: 0, 10002 (cancelled) or 10012 (refused).
    int AcceptOffer(const CQuenSID& aSharer, const std::u16string& aFileName, std::u16string& aSavePath);
    // The checks of a save target (its extension, an existing file, a leftover temporary file, the free space)
    // and the acceptance; aSavePath comes back as the target taken.
    int AcceptInto(const CQuenSID& aSharer, const std::u16string& aFileName, std::u16string& aSavePath);
    bool FindDownload(const CQuenSID& aSharer, const std::u16string& aFileName, DWORD& aFileHandle,
                      uint64_t& aSize) const;

private:
    HWND Owner() const;

    std::unique_ptr<CFTComponent> m_component;
    HWND m_window = nullptr;
};
