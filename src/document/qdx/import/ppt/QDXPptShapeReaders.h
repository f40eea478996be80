#pragma once
// The read steps that take a shape's line, fill, shadow, 3-D, animation and action settings from its automation
// object into the in-memory records. Each starts from the record's empty values and keeps them where an object or
// a read is missing; every object it takes is released before it returns (also when a read throws). Import thread.
#include "import/ppt/QDXPptObject.h"
#include "import/ppt/QDXPptReadSteps.h"
#include "import/ppt/QDXPptRecords.h"

struct QDXPptShapeKind
{
    int type = 1; // PowerPoint's shape type (1 auto shape, 13 picture, 14 placeholder, ...)
    int autoShapeType = 1;
    int version = 12; // PowerPoint's major version
    bool backgroundOrMaster = false; // the importer reads background or master shapes
};

QDXPptLine QDXReadLineFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind);
// Solid, pattern and gradient fills; texture and picture fills keep their type (their pictures are captured apart).
QDXPptFill QDXReadFillFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind);
QDXPptShadow QDXReadShadowFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind);
QDXPptThreeD QDXReadThreeDFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind);
QDXPptAnimationSettings QDXReadAnimationSettings(IQDXPptObject& aShape);
// The click (item 1) and mouse-over (item 2) actions of a shape or text range.
QDXPptActionPair QDXReadActionSettings(IQDXPptObject& aObject);

struct QDXPptShapeFormats
{
    QDXPptLine line;
    QDXPptFill fill;
    QDXPptShadow shadow;
    QDXPptThreeD threeD;
    QDXPptAnimationSettings animation;
    QDXPptActionPair actions;
    int failedSteps = 0; // steps that threw and kept their empty record
};
// All of the above; a step that throws is traced and leaves the others running.
QDXPptShapeFormats QDXReadShapeFormats(IQDXPptObject& aShape, const QDXPptShapeKind& aKind);
