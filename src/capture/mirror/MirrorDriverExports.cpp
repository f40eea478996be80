// The library's seven flat entries; all but Instance forward to the capture object.
#include "IMirrorDriver.h"
#include "KwMirrorDriverExport.h"
#include "MirrorDriverImplement.h"

extern "C" {

KW_MIRROR_EXPORT IMirrorDriver* Instance(DWORD aIgnored)
{
    (void)aIgnored;
    return CMirrorDriverImplement::Instance();
}

KW_MIRROR_EXPORT int SetSink(IMirrorDriverSink* aSink)
{
    CMirrorDriverImplement* object = CMirrorDriverImplement::Current();
    return object != nullptr ? object->SetSink(aSink) : KW_MIRROR_ERR_NO_MANAGER;
}

KW_MIRROR_EXPORT int UnSink(IMirrorDriverSink* aSink)
{
    CMirrorDriverImplement* object = CMirrorDriverImplement::Current();
    return object != nullptr ? object->UnSink(aSink) : KW_MIRROR_ERR_SINK_NOT_REGISTERED;
}

KW_MIRROR_EXPORT int SetFrequence(int aFrequency)
{
    CMirrorDriverImplement* object = CMirrorDriverImplement::Current();
    return object != nullptr ? object->SetFrequence(aFrequency) : KW_MIRROR_ERR_NO_MANAGER;
}

KW_MIRROR_EXPORT int Destroy()
{
    CMirrorDriverImplement* object = CMirrorDriverImplement::Current();
    return object != nullptr ? object->Destroy() : 0;
}

KW_MIRROR_EXPORT IMirrorDriverSink* GetMaxPrioritySink()
{
    CMirrorDriverImplement* object = CMirrorDriverImplement::Current();
    return object != nullptr ? object->GetMaxPrioritySink() : nullptr;
}

KW_MIRROR_EXPORT void SinkAppListOrDeskFlagChanged(IMirrorDriverSink* aSink)
{
    if (CMirrorDriverImplement* object = CMirrorDriverImplement::Current())
        object->SinkAppListOrDeskFlagChanged(aSink);
}
}
