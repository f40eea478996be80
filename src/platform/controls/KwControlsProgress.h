#pragma once
// "msctls_progress32": a range (0..100 at first), a position kept inside it and a step. The bar fills the done
// share of its client area in the highlight colour over the button face (PBM_SETBARCOLOR / PBM_SETBKCOLOR change
// them, CLR_DEFAULT puts them back); PBS_SMOOTH fills one rectangle, otherwise blocks of two thirds of the bar's
// thickness with gaps of 2; PBS_VERTICAL fills from the bottom.
#include "KwControls.h"
#include "KwGdiImageLists.h"

#define PROGRESS_CLASSA "msctls_progress32"

#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u

#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR 0x2001u

struct PBRANGE
{
    int iLow;
    int iHigh;
};
typedef PBRANGE* PPBRANGE;
