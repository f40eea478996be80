/*
 * Stands between the component and a printer provider that may be absent, and remembers which
 * paths the provider accepted. The provider is made once, in the constructor, so a maker set later
 * affects new adapters alone.
 */
#include "CDsVPrinterAdapter.h"

#include <algorithm>

#include "KwLog.h"

namespace {

std::function<IDsPrinterProvider*()>& Maker()
{
    // A local static is made on first use, so a maker can be set during another file's static
    // initialisation.
    static std::function<IDsPrinterProvider*()> maker;
    return maker;
}

} // namespace

void DsSetPrinterProviderMaker(std::function<IDsPrinterProvider*()> aMaker)
{
    Maker() = std::move(aMaker);
}

CDsVPrinterAdapter::CDsVPrinterAdapter(CDsApplication* aApplication)
    : m_pApplication(aApplication), m_pProvider(Maker() ? Maker()() : nullptr)
{}

CDsVPrinterAdapter::~CDsVPrinterAdapter()
{
    Stop(0);
}

int CDsVPrinterAdapter::ImportFile(const std::string& aPath)
{
    if (m_pProvider == nullptr) {
        m_nError = kDsPrinterMissing;
        KW_ERROR_TRACE("CDsVPrinterAdapter::ImportFile. no virtual printer, file = " << aPath);
        return -1;
    }
    const int result = m_pProvider->ImportFile(aPath);
    // A path accepted twice is listed twice.
    if (result == 0)
        m_Pending.push_back(aPath);
    return result;
}

void CDsVPrinterAdapter::CancelAllPrintFiles()
{
    // The list is emptied before the provider is called, so a query made during a cancel finds
    // nothing pending.
    const std::vector<std::string> pending = std::move(m_Pending);
    m_Pending.clear();
    for (const std::string& path : pending)
        if (m_pProvider != nullptr)
            m_pProvider->CancelImport(path);
}

void CDsVPrinterAdapter::CancelImport(const std::string& aPath)
{
    KW_INFO_TRACE("CDsVPrinterAdapter::CancelImport. begin");
    // Removes all entries equal to aPath; the provider is told even when there were none.
    m_Pending.erase(std::remove(m_Pending.begin(), m_Pending.end(), aPath), m_Pending.end());
    if (m_pProvider != nullptr)
        m_pProvider->CancelImport(aPath);
}

int CDsVPrinterAdapter::SetOption(int aType, const void* aValue)
{
    return m_pProvider != nullptr ? m_pProvider->SetOption(aType, aValue) : -1;
}

int CDsVPrinterAdapter::GetErrorCode() const
{
    return m_pProvider != nullptr ? m_pProvider->GetErrorCode() : m_nError;
}

int CDsVPrinterAdapter::IsFilePending(const std::string& aPath) const
{
    return std::find(m_Pending.begin(), m_Pending.end(), aPath) != m_Pending.end() ? 1 : 0;
}

void CDsVPrinterAdapter::Stop(int) {}
