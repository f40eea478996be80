#pragma once
// The system's stock sources and splitters under their class ids, for the file reader's graphs: the file source
// offers the file's path as a byte stream; the splitters, parsers and the ASF reader read the file they are given
// through the demultiplexer, each taking only the kinds of file it is for (the MPEG-1 splitter refuses MPEG-2
// program streams, which the MPEG-2 demultiplexer then takes). They deliver RGB24 pictures and PCM sound
// themselves, so no decoder comes between them and a renderer. Registered while the library is loaded.
#include "CXSplitter.h"

extern "C" {
extern const GUID MEDIATYPE_Stream;
}

class CKwFileSource : public CBaseFilter, public IFileSourceFilter
{
public:
    CKwFileSource();
    ~CKwFileSource() override;
    KW_DECLARE_IUNKNOWN(CBaseFilter)
    HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;
    HRESULT Load(LPCOLESTR aPath, const AM_MEDIA_TYPE* aType) override;
    HRESULT GetCurFile(LPOLESTR* aPath, AM_MEDIA_TYPE* aType) override;
    int GetPinCount() override;
    IPin* GetPin(int aIndex) override;

private:
    class COutPin;
    COutPin* m_pin;
};

class CKwStockSplitter : public CXSplitter
{
public:
    enum Kind
    {
        kAsfReader,
        kMpeg1Splitter,
        kMpeg2Demultiplexer,
        kAviSplitter,
        kWaveParser,
    };

    CKwStockSplitter(const CLSID& aClass, Kind aKind);
    ~CKwStockSplitter() override;
    int GetPinCount() override;
    IPin* GetPin(int aIndex) override;
    // A stock filter keeps its file over a stop.
    HRESULT Stop() override;

protected:
    bool AcceptsFile(const AVFormatContext* aFormat) const override;

private:
    class CInPin;
    const Kind m_kind;
    CInPin* m_input = nullptr; // none for the ASF reader, which loads the file itself
};
