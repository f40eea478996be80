/*
 * Peeks at the type code next in an archive and makes the matching empty object, which the caller
 * owns. Annotation codes go to a maker function that DsSetAnnotationMaker must have set
 * beforehand; until then they give null, as unknown codes do.
 */
#include "DsCreateObject.h"

#include "CDsDibObject.h"
#include "CDsEmfObject.h"
#include "CDsImfObject.h"
#include "CDsJpegObject.h"
#include "CDsPngObject.h"
#include "CDsWmfObject.h"

namespace {
PFN_DsMakeAnnotation g_MakeAnnotation = nullptr;
}

void DsSetAnnotationMaker(PFN_DsMakeAnnotation aMaker)
{
    g_MakeAnnotation = aMaker;
}

CDsIDObject* CreateDsObject(CDsMemArchive& aArchive)
{
    size_t at = aArchive.GetPosition();
    uint32_t type = 0;
    bool read = aArchive.ReadU32(type);
    // Seeks back before the check, so the position is restored after a failed read too.
    aArchive.Seek(at);
    if (!read)
        return nullptr;
    switch (type) {
    case kDsBodyEmf:
        return new CDsEmfObject;
    case kDsBodyImf:
        return new CDsImfObject;
    case kDsBodyDib:
        return new CDsDibObject;
    case kDsBodyJpeg:
        return new CDsJpegObject;
    case kDsBodyWmf:
        return new CDsWmfObject;
    case kDsBodyPng:
        return new CDsPngObject;
    case 161:
    case 162:
    case 163:
    case 164:
    case 165:
    case 167:
    case 168:
        return g_MakeAnnotation != nullptr ? g_MakeAnnotation(type) : nullptr;
    default:
        return nullptr;
    }
}
