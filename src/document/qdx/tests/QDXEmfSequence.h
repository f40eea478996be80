#pragma once
// Enhanced metafiles built record by record with libUEMF (an outside EMF writer), for the converter tests, its
// fuzz seeds and its bench: the header's byte and record counts are filled in by Bytes().
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <uemf.h>
}

class CQDXEmfSequence
{
public:
    // A page of aWidth x aHeight 0.01 mm on a reference device of aPixels pixels over aMillimetres.
    explicit CQDXEmfSequence(int aWidth = 21000, int aHeight = 29700, int aPixelsX = 2480, int aPixelsY = 3508,
                             int aMillimetresX = 210, int aMillimetresY = 297)
    {
        U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(aPixelsX, aPixelsY));
        U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(aWidth, aHeight));
        Add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(aPixelsX, aPixelsY),
                            sizel_set(aMillimetresX, aMillimetresY), 0));
    }

    // Takes a record made by a U_EMR..._set call.
    CQDXEmfSequence& Add(char* aRecord)
    {
        if (aRecord == nullptr)
            return *this;
        const U_EMR* head = reinterpret_cast<const U_EMR*>(aRecord);
        m_bytes.insert(m_bytes.end(), aRecord, aRecord + head->nSize);
        free(aRecord);
        ++m_records;
        return *this;
    }
    CQDXEmfSequence& Raw(const std::vector<unsigned char>& aRecord)
    {
        m_bytes.insert(m_bytes.end(), aRecord.begin(), aRecord.end());
        ++m_records;
        return *this;
    }

    // The whole file, with an EOF record unless aNoEof.
    std::vector<unsigned char> Bytes(bool aEof = true) const
    {
        std::vector<unsigned char> out = m_bytes;
        unsigned records = m_records;
        if (aEof) {
            std::vector<unsigned char> eof = Eof();
            out.insert(out.end(), eof.begin(), eof.end());
            ++records;
        }
        uint32_t bytes = uint32_t(out.size());
        std::memcpy(out.data() + 48, &bytes, 4);
        std::memcpy(out.data() + 52, &records, 4);
        return out;
    }

    // An EOF record without palette entries (libUEMF makes it only for its own file writer).
    static std::vector<unsigned char> Eof()
    {
        const uint32_t words[5] = {U_EMR_EOF, 20, 0, 16, 20};
        std::vector<unsigned char> out(20);
        std::memcpy(out.data(), words, 20);
        return out;
    }

    // Helpers for the records the tests use most.
    static U_RECTL Rect(int aL, int aT, int aR, int aB) { return rectl_set(pointl_set(aL, aT), pointl_set(aR, aB)); }
    static char* Polygon(const std::vector<U_POINTL>& aPoints)
    {
        return U_EMRPOLYGON_set(Rect(0, 0, 0, 0), uint32_t(aPoints.size()), aPoints.data());
    }
    static char* Pen(uint32_t aIndex, uint32_t aStyle, int aWidth, U_COLORREF aColor)
    {
        return U_EMRCREATEPEN_set(aIndex, logpen_set(aStyle, point32_set(aWidth, 0), aColor));
    }
    static char* Brush(uint32_t aIndex, uint32_t aStyle, U_COLORREF aColor, int aHatch = 0)
    {
        return U_EMRCREATEBRUSHINDIRECT_set(aIndex, logbrush_set(aStyle, aColor, aHatch));
    }
    static char* Font(uint32_t aIndex, const char16_t* aFace, int aHeight, uint8_t aCharset = 0, int aWeight = 400)
    {
        uint16_t face[32] = {};
        for (int i = 0; i < 31 && aFace[i] != 0; ++i)
            face[i] = uint16_t(aFace[i]);
        U_LOGFONT font = logfont_set(aHeight, 0, 0, 0, aWeight, 0, 0, 0, aCharset, 0, 0, 0, 0, face);
        return U_EMREXTCREATEFONTINDIRECTW_set(aIndex, reinterpret_cast<const char*>(&font), nullptr);
    }
    static char* TextW(int aX, int aY, const std::u16string& aText, const std::vector<uint32_t>* aDx = nullptr,
                       uint32_t aOptions = 0, U_RECTL aRect = Rect(0, 0, 0, 0))
    {
        std::vector<uint32_t> dx = aDx != nullptr ? *aDx : std::vector<uint32_t>(aText.size(), 100);
        std::u16string text = aText;
        char* emrtext = emrtext_set(pointl_set(aX, aY), uint32_t(text.size()), 2, &text[0], aOptions, aRect, dx.data());
        char* record =
            U_EMREXTTEXTOUTW_set(Rect(0, 0, 0, 0), U_GM_COMPATIBLE, 1.0f, 1.0f, reinterpret_cast<PU_EMRTEXT>(emrtext));
        free(emrtext);
        if (aDx == nullptr)
            DropWidths(record);
        return record;
    }
    static char* TextA(int aX, int aY, const std::string& aBytes, const std::vector<uint32_t>& aDx)
    {
        std::string bytes = aBytes;
        std::vector<uint32_t> dx = aDx;
        char* emrtext =
            emrtext_set(pointl_set(aX, aY), uint32_t(bytes.size()), 1, &bytes[0], 0, Rect(0, 0, 0, 0), dx.data());
        char* record =
            U_EMREXTTEXTOUTA_set(Rect(0, 0, 0, 0), U_GM_COMPATIBLE, 1.0f, 1.0f, reinterpret_cast<PU_EMRTEXT>(emrtext));
        free(emrtext);
        return record;
    }

private:
    // A text record without advance widths: its width offset becomes 0.
    static void DropWidths(char* aRecord)
    {
        uint32_t zero = 0;
        std::memcpy(aRecord + 72, &zero, 4);
    }

    std::vector<unsigned char> m_bytes;
    unsigned m_records = 0;
};
