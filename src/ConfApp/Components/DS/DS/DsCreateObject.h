#pragma once
// The page object whose type code comes next in an archive, made empty for SerializeFromArchive to fill.
#include "CDsIDObject.h"

// The annotation classes (161 to 165, 167, 168) come from their own half of the component, through this maker.
typedef CDsIDObject* (*PFN_DsMakeAnnotation)(uint32_t aType);
void DsSetAnnotationMaker(PFN_DsMakeAnnotation aMaker);

// Bodies 1, 2, 4, 5, 6, 7 and the annotations; NULL for any other code (166 included). The position stays.
CDsIDObject* CreateDsObject(CDsMemArchive& aArchive);
