// The DV splitter.
#include "CKwDvSplitter.h"

// Counts each DV frame, so discarding keeps the even-numbered ones; frames refused up front are
// not counted.
void CKwDvSplitter::OnFrame(const KwCameraFrame& aFrame)
{
    if (aFrame.m_format.m_pixel != KwCameraPixel::Dv || m_next == nullptr) {
        return;
    }
    const uint64_t index = m_seen++;
    if (m_discard && index % 2 != 0) {
        return;
    }
    m_next->OnFrame(aFrame);
}
