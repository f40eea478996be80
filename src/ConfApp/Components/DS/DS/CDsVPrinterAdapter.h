#pragma once
// The component's end of the virtual-printer import: the files it handed to the printer provider and the
// provider's last error. This system has no virtual printer of its own: without a provider (a test plugs a double
// with DsSetPrinterProviderMaker) every import fails with 528, the code of a missing virtual printer.
// User-interface thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDsApplication;

constexpr int kDsPrinterMissing = 528;

// What the adapter asks of the virtual printer.
class IDsPrinterProvider
{
public:
    virtual ~IDsPrinterProvider() = default;
    // 0 when the import started.
    virtual int ImportFile(const std::string& aPath) = 0;
    virtual void CancelImport(const std::string& aPath) = 0;
    // Option 0 is the import mode (1 or 3).
    virtual int SetOption(int aType, const void* aValue) = 0;
    virtual int GetErrorCode() = 0;

protected:
    IDsPrinterProvider() = default;
};

// Made for every adapter; null: no virtual printer.
void DsSetPrinterProviderMaker(std::function<IDsPrinterProvider*()> aMaker);

class CDsVPrinterAdapter
{
public:
    explicit CDsVPrinterAdapter(CDsApplication* aApplication);
    ~CDsVPrinterAdapter();
    CDsVPrinterAdapter(const CDsVPrinterAdapter&) = delete;
    CDsVPrinterAdapter& operator=(const CDsVPrinterAdapter&) = delete;

    // The provider's result (the path is kept as pending on 0); -1 without a provider.
    int ImportFile(const std::string& aPath);
    void CancelAllPrintFiles();
    void CancelImport(const std::string& aPath);
    int SetOption(int aType, const void* aValue);
    // The provider's last error code; 528 after an import without a virtual printer; 0 before.
    int GetErrorCode() const;
    // 1 when aPath, compared exactly, is pending.
    int IsFilePending(const std::string& aPath) const;
    void Stop(int aReason);

private:
    CDsApplication* m_pApplication;
    std::unique_ptr<IDsPrinterProvider> m_pProvider;
    std::vector<std::string> m_Pending;
    int m_nError = 0;
};
