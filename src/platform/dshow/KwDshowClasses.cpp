// The media objects and the filter graph enter the COM class registry while the library is loaded.
#include "KwPlatformComClasses.h"
#include "internal/CKwFilterGraph.h"
#include "internal/CKwWmaDecoderDmo.h"
#include "internal/CKwWmaEncoderDmo.h"
#include "internal/CKwWmv2EncoderDmo.h"

namespace {

// Registration follows the lifetime of one static object: the constructor pairs each class id with
// the Make function that serves it, and the destructor takes the same ids out again. An id added
// to one list must be added to the other.
struct CKwDshowClasses
{
    CKwDshowClasses()
    {
        // The two video encoder ids share one Make function.
        KwPlatformRegisterClass(CLSID_CWMV8EncMediaObject, CKwWmv2EncoderDmo::Make);
        KwPlatformRegisterClass(CLSID_CWMVEncMediaObject2, CKwWmv2EncoderDmo::Make);
        KwPlatformRegisterClass(CLSID_CWMAEncMediaObject, CKwWmaEncoderDmo::Make);
        KwPlatformRegisterClass(CLSID_CWMADecMediaObject, CKwWmaDecoderDmo::Make);
        KwPlatformRegisterClass(CLSID_FilterGraph, CKwFilterGraph::Make);
    }
    ~CKwDshowClasses()
    {
        KwPlatformUnregisterClass(CLSID_CWMV8EncMediaObject);
        KwPlatformUnregisterClass(CLSID_CWMVEncMediaObject2);
        KwPlatformUnregisterClass(CLSID_CWMAEncMediaObject);
        KwPlatformUnregisterClass(CLSID_CWMADecMediaObject);
        KwPlatformUnregisterClass(CLSID_FilterGraph);
    }
};

const CKwDshowClasses g_classes;

} // namespace
