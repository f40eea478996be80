/*
 * Creates and destroys the manager behind the public interface, and rebuilds annotation objects
 * from byte records. A record is read twice: a plain CAtnObject reads the common head to learn the
 * type code, then the archive is rewound and the object made for that code reads everything from
 * the start.
 */
#include "AnnotationMgr.h"

#include <memory>
#include <new>

#include "ZMMemArchive.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnCheckObject.h"
#include "objects/AtnEllipseObject.h"
#include "objects/AtnHilightObject.h"
#include "objects/AtnLineObject.h"
#include "objects/AtnPointerObject.h"
#include "objects/AtnPolygonObject.h"
#include "objects/AtnTextObject.h"

namespace {

// Null means either an unknown type code or no memory; CreateAtnObject answers FALSE to both. A
// new object type needs a case here before its records can be read.
CAtnObject* MakeObject(DWORD aType)
{
    switch (aType) {
    case CAtnLineObject::kType:
        return new (std::nothrow) CAtnLineObject;
    case CAtnRectangleObject::kType:
        return new (std::nothrow) CAtnRectangleObject;
    case CAtnEllipseObject::kType:
        return new (std::nothrow) CAtnEllipseObject;
    case CAtnCheckObject::kType:
        return new (std::nothrow) CAtnCheckObject;
    case CAtnPolylineObject::kType:
        return new (std::nothrow) CAtnPolylineObject;
    case CAtnHilightObject::kType:
        return new (std::nothrow) CAtnHilightObject;
    case CAtnPointerObject::kType:
        return new (std::nothrow) CAtnPointerObject;
    case CAtnTextObject::kType:
        return new (std::nothrow) CAtnTextObject;
    case CAtnPolygonObject::kType:
        return new (std::nothrow) CAtnPolygonObject;
    default:
        return nullptr;
    }
}

} // namespace

IAnnotationMgr* IAnnotationMgr::CreateAnnotationMgr()
{
    return new (std::nothrow) CAnnotationMgrImpl;
}

void IAnnotationMgr::DestroyAnnotationMgr(IAnnotationMgr* aMgr)
{
    // The interface's destructor is protected, so a host cannot delete a manager itself; being
    // virtual, it runs the implementation's destructor from here.
    delete aMgr;
}

int IAnnotationMgr::CreateAtnObject(const BYTE* aData, unsigned long aLength, CAtnObjectBase*& aObject)
{
    aObject = nullptr;
    // Checked before the cast to DWORD, which could drop upper bits where unsigned long is wider:
    // 0x100000001 would turn into 1.
    if (aData == nullptr || aLength > 0x7FFFFFFFul) {
        return FALSE;
    }
    // Read in place: the archive never writes, so the caller's bytes stay as they are.
    CZMMemArchive archive(const_cast<BYTE*>(aData), static_cast<DWORD>(aLength), 0);
    CAtnObject head;
    head.Deserialize(archive);
    archive.Seek(CZMArchive::ZM_SEEK_BEGIN, 0);
    CAtnObject* object = MakeObject(head.GetObjectType());
    if (object == nullptr) {
        return FALSE;
    }
    if (!object->Deserialize(archive)) {
        // A refused record gives the caller nothing to own.
        object->ReleaseObject();
        return FALSE;
    }
    aObject = object;
    return TRUE;
}
