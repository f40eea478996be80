#include "CFTComponentHolder.h"

#include <new>

#include "CFTContainer.h"

CFTComponentHolder::CFTComponentHolder() : m_component(new (std::nothrow) CFTComponent)
{
    if (m_component != nullptr)
        m_component->StartPumps();
}

CFTComponentHolder::~CFTComponentHolder()
{
    if (m_component != nullptr)
        m_component->StopPumps();
    m_component.reset();
}

void CFTComponentHolder::SetWindow(CFTContainer* aContainer)
{
    if (m_component != nullptr)
        m_component->SetNotify(aContainer);
}

void CFTComponentHolder::ClearWindow()
{
    if (m_component != nullptr)
        m_component->SetNotify(nullptr);
}

IComponentBase* CFTComponentHolder::GetComponentBase()
{
    if (m_component == nullptr)
        return nullptr;
    void* base = nullptr;
    m_component->QueryInterface(KW_IID_COMPONENT_BASE, &base);
    return static_cast<IComponentBase*>(base);
}

int CFTComponentHolder::CancelDownload(DWORD aFileHandle)
{
    if (m_component == nullptr)
        return kFTNoSession;
    m_component->CancelFile(aFileHandle);
    return 0;
}

int CFTComponentHolder::CancelShareByPath(const std::u16string& aPath)
{
    if (m_component == nullptr)
        return kFTNoSession;
    m_component->CancelShareByPath(aPath);
    return 0;
}

int CFTComponentHolder::ShareNewFile(const std::u16string& aPath, const std::u16string& aDescription)
{
    return m_component != nullptr ? m_component->FTShareFile(aPath, aDescription) : kFTNoSession;
}

int CFTComponentHolder::AcceptOffer(const CQuenSID& aSharer, const std::u16string& aFileName,
                                    const std::u16string& aSavePath, DWORD& aFileHandle)
{
    return m_component != nullptr ? m_component->FTAcceptFile(aSharer, aFileName, true, aSavePath, aFileHandle)
                                  : kFTNoSession;
}
