#pragma once
// Deinterlacing of XRGB8888 frames by a vertical [1 2 1] blend, in place: the first two rows of a work pixmap keep
// the source rows the next output row still needs, so the frame pointer stays and the frame is not copied. The parameter is a mode (0 edge-directed, 1 line average, 2 blend); every mode blends:
// the other two routines interpolate one field and need the kept field already in their destination, which a
// filter writing into its own pixmap does not have. They are offered on their own below.
#include "VDVideoFilter.h"

class VDDeinterlaceFilter : public VDVideoFilter
{
public:
    VDDeinterlaceFilter() = default;
    ~VDDeinterlaceFilter() override;

    bool Configure(const ZrPixmapLayout& aLayout) override;
    // min 0, max 2, default 1; answers false.
    bool GetParamRange(void* aMin, void* aMax, void* aDefault) override;
    bool SetParams(const void* aParams) override;
    const void* GetParams() override { return &m_mode; }
    void Process(ZrPixmap** aFrame, bool aDiscontinuity) override;

    bool IsActive() const { return m_bActive; }

private:
    using Routine = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t);

    int32_t m_mode = 1;
    bool m_bActive = false;
    int32_t m_rowBytes = 0;
    int32_t m_rowBytesAligned = 0;
    Routine m_routine = nullptr;
    ZrPixmap* m_pWork = nullptr;
};

// The three routines: (destination, its pitch, source, its pitch, row length in bytes, rows, keep-second-field).
// The blend writes every row and ignores the flag. The other two copy the first source row (flag 0) or the last
// (flag 1) and write the rows of the other field between the kept ones.
void VDDeinterlace_Blend(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aRowBytes,
                         int32_t aRows, int32_t aKeepSecond);
// The blend over the frame itself; aKeep holds two rows of aRowBytes, aKeepPitch apart.
void VDDeinterlace_BlendInPlace(uint8_t* aData, int32_t aPitch, int32_t aRowBytes, int32_t aRows, uint8_t* aKeep,
                                int32_t aKeepPitch);
void VDDeinterlace_LineAverage(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                               int32_t aRowBytes, int32_t aRows, int32_t aKeepSecond);
void VDDeinterlace_EdgeDirected(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                int32_t aRowBytes, int32_t aRows, int32_t aKeepSecond);
