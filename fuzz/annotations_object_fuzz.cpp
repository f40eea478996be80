// Fuzz target: an annotation object record as a peer sends it. What CreateAtnObject accepts must write a record
// that reads back into the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AnnotationMgr.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CAtnObjectBase* object = nullptr;
    if (!IAnnotationMgr::CreateAtnObject(aData, static_cast<unsigned long>(aSize), object)) {
        KwFuzzCheck(object == nullptr);
        return 0;
    }
    KwFuzzCheck(object != nullptr);
    std::string first;
    KwFuzzCheck(object->SerializeToBuffer(first) != 0);
    object->GetObjectRect();
    object->PickedObject(POINT{10, 10});
    object->ReleaseObject();
    CAtnObjectBase* again = nullptr;
    KwFuzzCheck(IAnnotationMgr::CreateAtnObject(reinterpret_cast<const BYTE*>(first.data()),
                                                static_cast<unsigned long>(first.size()), again) != 0);
    std::string second;
    again->SerializeToBuffer(second);
    again->ReleaseObject();
    KwFuzzCheck(second == first);
    return 0;
}
