#pragma once
// Owns the file transfer component for its main window: makes it and starts its pumps, stops them and deletes it,
// and forwards the window's operations. Thread: the user-interface thread.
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

    void SetWindow(CFTContainer* aContainer);
    void ClearWindow();
    IComponentBase* GetComponentBase();
    CFTComponent* Component() { return m_component.get(); }
    // 10002 without a component, else 0 (the component's answer is not used).
    int CancelDownload(DWORD aFileHandle);
    int CancelShareByPath(const std::u16string& aPath);
    // The component's answers.
    int ShareNewFile(const std::u16string& aPath, const std::u16string& aDescription);
    int AcceptOffer(const CQuenSID& aSharer, const std::u16string& aFileName, const std::u16string& aSavePath,
                    DWORD& aFileHandle);

private:
    std::unique_ptr<CFTComponent> m_component;
};
