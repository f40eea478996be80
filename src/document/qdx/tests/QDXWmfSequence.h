#pragma once
// Windows metafiles built record by record with libUEMF's WMF writer, for the converter tests and the fuzz seeds:
// an optional placeable header, the 18-byte header (its size filled in by Bytes()) and the records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <uwmf.h>
}

class CQDXWmfSequence
{
public:
    // aUnitsPerInch 0: no placeable header.
    explicit CQDXWmfSequence(int aUnitsPerInch = 0, int aRight = 4512, int aBottom = 3324)
        : m_unitsPerInch(aUnitsPerInch), m_right(aRight), m_bottom(aBottom)
    {}

    CQDXWmfSequence& Add(char* aRecord)
    {
        if (aRecord == nullptr)
            return *this;
        uint32_t words;
        std::memcpy(&words, aRecord, 4);
        m_records.insert(m_records.end(), aRecord, aRecord + 2 * size_t(words));
        free(aRecord);
        return *this;
    }
    CQDXWmfSequence& Raw(const std::vector<unsigned char>& aRecord)
    {
        m_records.insert(m_records.end(), aRecord.begin(), aRecord.end());
        return *this;
    }

    std::vector<unsigned char> Bytes(bool aEof = true) const
    {
        std::vector<unsigned char> out;
        if (m_unitsPerInch != 0) {
            const uint32_t key = 0x9AC6CDD7u;
            unsigned char placeable[22] = {};
            std::memcpy(placeable, &key, 4);
            const int16_t frame[4] = {0, 0, int16_t(m_right), int16_t(m_bottom)};
            std::memcpy(placeable + 6, frame, 8);
            const uint16_t upi = uint16_t(m_unitsPerInch);
            std::memcpy(placeable + 14, &upi, 2);
            out.insert(out.end(), placeable, placeable + 22);
        }
        std::vector<unsigned char> records = m_records;
        if (aEof) {
            const unsigned char eof[6] = {3, 0, 0, 0, 0, 0};
            records.insert(records.end(), eof, eof + 6);
        }
        unsigned char header[18] = {1, 0, 9, 0, 0, 3};
        const uint32_t words = uint32_t((18 + records.size()) / 2);
        std::memcpy(header + 6, &words, 4);
        out.insert(out.end(), header, header + 18);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

    static U_RECT16 Rect(int aL, int aT, int aR, int aB)
    {
        return U_RECT16_set(point16_set(int16_t(aL), int16_t(aT)), point16_set(int16_t(aR), int16_t(aB)));
    }
    static char* Pen(uint16_t aStyle, uint16_t aWidth, U_COLORREF aColor)
    {
        return U_WMRCREATEPENINDIRECT_set(U_PEN_set(aStyle, aWidth, aColor));
    }
    static char* Brush(uint16_t aStyle, U_COLORREF aColor, uint16_t aHatch = 0)
    {
        return U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(aStyle, aColor, aHatch));
    }
    static char* Font(const char* aFace, int16_t aHeight, uint8_t aCharset = 0)
    {
        char face[32] = {};
        std::snprintf(face, sizeof(face), "%s", aFace);
        U_FONT* font = U_FONT_set(aHeight, 0, 0, 0, 400, 0, 0, 0, aCharset, 0, 0, 0, 0, face);
        char* record = U_WMRCREATEFONTINDIRECT_set(font);
        free(font);
        return record;
    }

private:
    int m_unitsPerInch;
    int m_right, m_bottom;
    std::vector<unsigned char> m_records;
};
