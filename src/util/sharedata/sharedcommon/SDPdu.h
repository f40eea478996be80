#pragma once
// Every shared-data unit: include this to build or handle any of them.
#include "SDDataInfoNotify.h"
#include "SDDataOwnnNotify.h"
#include "SDDataPullAbort.h"
#include "SDDataPullRqst.h"
#include "SDDataPullRspn.h"
#include "SDDataPullRspnFail.h"
#include "SDFileInfoUpdate.h"
#include "SDNodeAuthRqst.h"
#include "SDNodeAuthRspn.h"
#include "SDNodeInfoUpdate.h"
#include "SDPduBase.h"
